"""Recordings on a server or in an object store: vqr.open and the engine "vqr" on fsspec URLs,
against real HTTP servers on 127.0.0.1 (one of the test's own that honours ranges and
counts what it serves, and Python's http.server, which ignores ranges), memory:// as the
object store, file:// and a simplecache:: chain. Every value and attribute is the local
read's; a window is one ranged request of exactly its bytes; a header cannot send the
reader elsewhere; failures are vqr.Error naming the URL."""
import os
import pickle
import shutil
import subprocess
import sys

import numpy as np
import pytest

import vqr
from conftest import SOURCE
from range_server import PlainServer, RangeServer


def _missing():
    try:
        import aiohttp  # noqa: F401
        import fsspec  # noqa: F401
    except ImportError as absent:
        return absent.name
    return None


if _missing():
    # CI installs both: there, a missing one is a failure, not a skip.
    if os.environ.get("CI") == "true":
        raise ImportError(f"{_missing()} is missing, which CI installs (python3-fsspec, "
                          "python3-aiohttp)")
    pytest.skip(f"remote recordings need fsspec and aiohttp ({_missing()} is not installed; "
                "Debian: python3-fsspec python3-aiohttp)", allow_module_level=True)

import fsspec  # noqa: E402

xr = pytest.importorskip("xarray")

BIG = 4 * 10**7
WINDOW = 10**4
WINDOW_AT = 25_000_003


def big_recording(directory):
    """Two channels (u3, f4) of 4 x 10^7 samples in sparse sample files, with random
    bytes where the window lies."""
    header = ("#vqrTXT0\n[info]\n date{01.01.2024 00:00:00.000000}\n sampling{1s}\n"
              " site{far}\n file{big}\n")
    for number, code, size in ((1, "u3", 3), (2, "f4", 4)):
        header += (f"[channel]\n offset{{0}}\n length{{{BIG}}}\n channel{{{number}}}\n"
                   f" name{{c{number}}}\n unit{{V}}\n scale{{0.001}}\n base{{1}}\n"
                   f" code{{{code}}}\n file{{big.{number}}}\n")
        rng = np.random.default_rng(number)
        raw = rng.integers(0, 2**24 - 2, WINDOW + 10, dtype=np.uint32)
        if code == "f4":
            block = rng.normal(0, 5, WINDOW + 10).astype("<f4").tobytes()
        else:
            block = b"".join(int(v).to_bytes(3, "little") for v in raw)
        with open(directory / f"big.{number}", "wb") as f:
            f.truncate(BIG * size)
            f.seek((WINDOW_AT - 5) * size)
            f.write(block)
    (directory / "big.vqr").write_text(header + "[]\n")
    return directory / "big"


@pytest.fixture
def served(tmp_path):
    """The example and the big recording, served from tmp_path/www by a ranged server."""
    www = tmp_path / "www"
    www.mkdir()
    for part in ("rec.vqr", "rec.1", "rec.2", "rec.3"):
        shutil.copy(SOURCE / "examples" / part, www / part)
    big_recording(www)
    with RangeServer(www) as server:
        yield server


@pytest.fixture
def memory_store():
    fs = fsspec.filesystem("memory")
    for part in ("rec.vqr", "rec.1", "rec.2", "rec.3"):
        fs.pipe(f"/store/rec/{part}", (SOURCE / "examples" / part).read_bytes())
    yield fs
    fs.rm("/store", recursive=True)


def local_example():
    return str(SOURCE / "examples" / "rec.vqr")


def url_forms(server, tmp_path):
    return {"http": server.url("rec.vqr"),
            "without .vqr": server.url("rec"),
            "file": "file://" + str(tmp_path / "www" / "rec.vqr"),
            "memory": "memory://store/rec/rec.vqr",
            "simplecache": "simplecache::" + server.url("rec.vqr")}


@pytest.mark.parametrize("form", ["http", "without .vqr", "file", "memory", "simplecache"])
def test_every_value_and_attribute_is_the_local_read(served, tmp_path, memory_store, form):
    url = url_forms(served, tmp_path)[form]
    options = {"cache_storage": str(tmp_path / "cache")} if form == "simplecache" else None
    with vqr.open(url, storage_options=options) as f, vqr.open(local_example()) as g:
        path = f.path
        assert path.endswith("rec.vqr") and "://" in path
        for key in ("start", "end", "sampling", "length", "site", "latitude", "longitude",
                    "height", "comment", "problems"):
            assert getattr(f, key) == getattr(g, key), key
        for a, b in zip(f.channels, g.channels):
            assert (a.number, a.name, a.unit, a.code, a.scale, a.sensitivity, a.base,
                    a.offset, a.length, a.delay) == \
                (b.number, b.name, b.unit, b.code, b.scale, b.sensitivity, b.base, b.offset,
                 b.length, b.delay)
            assert a.file.endswith(os.path.basename(b.file))
            for start, count in ((0, None), (1, 3), (6, 2)):
                np.testing.assert_array_equal(f.read(a.index, start=start, count=count),
                                              g.read(b.index, start=start, count=count))
            np.testing.assert_array_equal(f.read(a.index, undefined="keep"),
                                          g.read(b.index, undefined="keep"))
        assert f.to_pandas().equals(g.to_pandas())
    remote = xr.open_dataset(url, engine="vqr", storage_options=options)
    local = xr.open_dataset(local_example(), engine="vqr")
    assert remote.identical(local)
    assert remote.encoding["source"] == path


def test_https_with_the_servers_certificate_in_the_storage_options(tmp_path):
    import ssl
    if shutil.which("openssl") is None:
        pytest.skip("openssl is not installed, which makes the test server's certificate")
    certificate, key = tmp_path / "cert.pem", tmp_path / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", str(key), "-out", str(certificate)],
                   check=True, capture_output=True, timeout=60)
    www = tmp_path / "www"
    www.mkdir()
    for part in ("rec.vqr", "rec.1", "rec.2", "rec.3"):
        shutil.copy(SOURCE / "examples" / part, www / part)
    with RangeServer(www, tls=(certificate, key)) as server:
        url = server.url("rec.vqr")
        assert url.startswith("https://")
        trusted = ssl.create_default_context(cafile=str(certificate))
        remote = xr.open_dataset(url, engine="vqr", storage_options={"ssl": trusted}).load()
        assert remote.identical(xr.open_dataset(local_example(), engine="vqr"))
        with pytest.raises(vqr.Error) as untrusted:  # the system's roots do not know it
            vqr.open(url)
    assert untrusted.value.status == 3 and url in str(untrusted.value)


def test_one_request_for_the_header_and_one_for_each_window(served):
    url = served.url("rec.vqr")
    ds = xr.open_dataset(url, engine="vqr")
    assert served.requests == [("/rec.vqr", None, len((SOURCE / "examples/rec.vqr").read_bytes()))]
    served.clear()
    ds["pressure"][3:5].values
    # Grid indices 3 and 4 are the pressure channel's stored samples 1 and 2 (u4).
    assert served.requests == [("/rec.2", "bytes=4-11", 8)]
    served.clear()
    ds.load()
    assert sorted(r[0] for r in served.requests) == ["/rec.1", "/rec.2", "/rec.3"]


def test_a_window_of_a_large_recording_fetches_its_bytes_and_the_header_only(served, tmp_path):
    url = served.url("big.vqr")
    with vqr.open(url) as f:
        values = f.read(1, start=WINDOW_AT, count=WINDOW)
    header = (tmp_path / "www" / "big.vqr").stat().st_size
    assert len(served.requests) == 2
    assert served.sent() <= WINDOW * 4 + header
    assert served.requests[1] == ("/big.2", f"bytes={WINDOW_AT * 4}-{(WINDOW_AT + WINDOW) * 4 - 1}",
                                  WINDOW * 4)
    with vqr.open(tmp_path / "www" / "big") as g:
        np.testing.assert_array_equal(values, g.read(1, start=WINDOW_AT, count=WINDOW))
    # The same through the engine, lazily, and with dask chunks.
    served.clear()
    ds = xr.open_dataset(url, engine="vqr", chunks={"time": 10**6})
    window = ds["c1"][WINDOW_AT:WINDOW_AT + WINDOW].values
    assert served.sent() <= WINDOW * 3 + header
    with vqr.open(tmp_path / "www" / "big") as g:
        np.testing.assert_array_equal(window, g.read(0, start=WINDOW_AT, count=WINDOW))


def test_read_ahead_is_settable_and_serves_the_next_window(served):
    with vqr.open(served.url("big.vqr"), read_ahead=8000) as f:
        first = f.read(1, start=WINDOW_AT, count=1000)
        second = f.read(1, start=WINDOW_AT + 1000, count=1000)
    ranged = [r for r in served.requests if r[1]]
    assert ranged == [("/big.2", f"bytes={WINDOW_AT * 4}-{WINDOW_AT * 4 + 11999}", 12000)]
    with vqr.open(served.url("big.vqr")) as f:
        np.testing.assert_array_equal(np.concatenate([first, second]),
                                      f.read(1, start=WINDOW_AT, count=2000))
    with pytest.raises(ValueError, match="read_ahead"):
        vqr.open(served.url("big.vqr"), read_ahead=-1)
    with pytest.raises(ValueError, match="for URLs"):
        vqr.open(local_example(), read_ahead=10)


def test_storage_options_reach_every_request(served):
    options = {"headers": {"Authorization": "Bearer token"}}
    ds = xr.open_mfdataset([served.url("rec.vqr"), served.url("rec")], engine="vqr",
                           combine="nested", concat_dim="time", storage_options=options)
    ds["temperature"][:4].values
    served.requests  # every answer counted
    assert len(served.authorizations) == 3
    assert set(served.authorizations) == {"Bearer token"}


def test_datasets_pickle_and_fetch_no_header_again(served):
    ds = xr.open_dataset(served.url("rec.vqr"), engine="vqr", chunks={"time": 3})
    again = pickle.loads(pickle.dumps(ds))
    assert again.load().identical(xr.open_dataset(local_example(), engine="vqr"))
    assert [r[0] for r in served.requests].count("/rec.vqr") == 1


_inherited = {}


def _read_inherited():
    return _inherited["dataset"]["pressure"].values


def test_a_forked_process_reads_through_connections_of_its_own(served):
    import multiprocessing
    ds = xr.open_dataset(served.url("rec.vqr"), engine="vqr")
    ds["temperature"].values  # the parent's event loop and connection are made
    _inherited["dataset"] = ds
    try:
        with multiprocessing.get_context("fork").Pool(1) as pool:
            np.testing.assert_array_equal(pool.apply_async(_read_inherited).get(timeout=60),
                                          vqr.open(local_example()).read("pressure"))
    finally:
        _inherited.clear()


def test_thirty_remote_days_on_a_local_cluster_equal_the_local_result(tmp_path):
    distributed = pytest.importorskip("distributed")
    www = tmp_path / "days"
    www.mkdir()
    rng = np.random.default_rng(30)
    for day in range(30):
        values = [np.round(rng.normal(10, 3, 1440), 2), rng.normal(0, 1, 1440)]
        values[0][day::97] = np.nan
        vqr.write(www / f"day{day:02}", np.datetime64("2024-03-01") + np.timedelta64(day, "D"),
                  60, values, names=["t", "w"], units=["degC", "m/s"], code=["u2", "f4"],
                  scale=[0.01, 1.0])
    local = xr.open_mfdataset([str(www / f"day{d:02}.vqr") for d in range(30)], engine="vqr",
                              combine="nested", concat_dim="time").load()
    with RangeServer(www) as server, \
            distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                     dashboard_address=None) as cluster, \
            distributed.Client(cluster):
        urls = [server.url(f"day{d:02}.vqr") for d in range(30)]
        remote = xr.open_mfdataset(urls, engine="vqr", combine="nested", concat_dim="time",
                                   chunks={"time": 500})
        assert remote.t.chunks is not None
        computed = remote.compute()
        means = remote.t.resample(time="1D").mean().compute()
        ranged = [r for r in server.requests if r[1]]
    assert computed.identical(local)
    xr.testing.assert_allclose(means, local.t.resample(time="1D").mean(), rtol=1e-12)
    # Each chunk of each channel is one range of its own bytes, read once per computation.
    assert all(r[2] <= 500 * 4 for r in ranged)
    assert [r[0] for r in server.requests].count("/day00.vqr") == 1


def test_a_missing_header_is_the_local_error_naming_the_url(served, tmp_path):
    with pytest.raises(vqr.Error) as local:
        vqr.open(tmp_path / "none")
    with pytest.raises(vqr.Error) as remote:
        vqr.open(served.url("none.vqr"))
    assert remote.value.status == local.value.status == 3
    assert served.url("none.vqr") in str(remote.value) and "404" in str(remote.value)
    assert remote.value.path == served.url("none.vqr")
    with pytest.raises(vqr.Error) as stored:
        vqr.open("memory://store/none")
    assert stored.value.status == 3 and "memory://store/none.vqr" in str(stored.value)
    with pytest.raises(vqr.Error):
        xr.open_dataset(served.url("none.vqr"), engine="vqr")


@pytest.mark.parametrize("text", [b"", b"#vqrBZ20\n[]\n", b"#vqrTXT0\n[info]\n file{other}\n[]\n",
                                  b"#vqrTXT0\n[info]\n sampling{0s}\n file{bad}\n[]\n",
                                  b"#vqrTXT0\n[info]\n file{bad"])
def test_a_header_the_library_refuses_is_the_local_error(served, tmp_path, text):
    (tmp_path / "www" / "bad.vqr").write_bytes(text)
    with pytest.raises(vqr.Error) as local:
        vqr.open(tmp_path / "www" / "bad")
    with pytest.raises(vqr.Error) as remote:
        vqr.open(served.url("bad"))
    assert remote.value.status == local.value.status
    assert str(remote.value) == str(local.value).replace(str(tmp_path / "www") + "/",
                                                         served.url())
    assert remote.value.path == served.url("bad.vqr")


def test_a_missing_sample_file_is_the_local_error_naming_the_url(served, tmp_path):
    os.remove(tmp_path / "www" / "rec.2")
    with pytest.raises(vqr.Error) as local:
        vqr.open(tmp_path / "www" / "rec").read(1)
    with vqr.open(served.url("rec.vqr")) as f:
        np.testing.assert_array_equal(f.read(0), vqr.open(local_example()).read(0))
        with pytest.raises(vqr.Error) as remote:
            f.read(1)
    assert remote.value.status == local.value.status
    assert remote.value.path == served.url("rec.2")
    assert f"its sample file {served.url('rec.2')} is missing" in str(remote.value)


def test_a_missing_key_of_an_object_store_is_the_local_error(memory_store):
    memory_store.rm("/store/rec/rec.2")
    with vqr.open("memory://store/rec/rec.vqr") as f:
        with pytest.raises(vqr.Error) as raised:
            f.read(1)
    assert raised.value.status == 9
    assert "its sample file memory://store/rec/rec.2 is missing" in str(raised.value)


def test_a_short_sample_file_is_the_local_error(served, tmp_path):
    os.truncate(tmp_path / "www" / "rec.2", 10)
    with pytest.raises(vqr.Error) as local:
        vqr.open(tmp_path / "www" / "rec").read(1)
    with pytest.raises(vqr.Error) as remote:
        vqr.open(served.url("rec.vqr")).read(1, start=2, count=1)
    assert remote.value.status == local.value.status
    assert "is shorter than its header says" in str(remote.value)


def test_a_server_that_ignores_ranges_is_refused_without_the_whole_file(tmp_path):
    www = tmp_path / "www"
    www.mkdir()
    big_recording(www)
    with PlainServer(www) as server:
        with vqr.open(server.url("big.vqr")) as f:  # the header needs no range
            with pytest.raises(vqr.Error) as raised:
                f.read(0, start=WINDOW_AT, count=WINDOW)
    message = str(raised.value)
    assert "ignored the byte range" in message and "the connection was closed" in message
    assert server.url("big.1") in message and raised.value.status == 12
    assert len(server.requests) == 2
    # The connection was closed at once: the server got out a fraction of the 120 MB.
    assert server.requests[1][2] < 32 << 20


def test_a_range_other_than_the_one_asked_for_is_refused(served):
    served.misplaced.add("rec.2")
    with vqr.open(served.url("rec.vqr")) as f:
        with pytest.raises(vqr.Error) as raised:
            f.read(1, start=3, count=2)
    assert ('the server answered another byte range than bytes 4-11 (Content-Range '
            '"bytes 5-12/24"); the connection was closed') in str(raised.value)
    assert served.url("rec.2") in str(raised.value) and raised.value.status == 12


def test_a_dropped_connection_and_a_timeout_raise_naming_the_url(served):
    import aiohttp
    served.drops["big.1"] = 5000
    with vqr.open(served.url("big.vqr")) as f:
        with pytest.raises(vqr.Error) as dropped:
            f.read(0, start=WINDOW_AT, count=WINDOW)
    assert served.url("big.1") in str(dropped.value)
    assert "the connection was dropped" in str(dropped.value)
    served.delays["rec.2"] = 3
    options = {"client_kwargs": {"timeout": aiohttp.ClientTimeout(total=0.5)}}
    # The server would answer after 3 s: an error at all is the timeout's.
    with vqr.open(served.url("rec.vqr"), storage_options=options) as f:
        with pytest.raises(vqr.Error) as late:
            f.read(1)
    assert served.url("rec.2") in str(late.value) and "timeout" in str(late.value)


@pytest.mark.parametrize("name, why", [
    ("http://other-host/rec.1", "it has a scheme of its own"),
    ("HTTPS://169.254.169.254/latest", "it has a scheme of its own"),
    ("//other-host/rec.1", 'it starts with "//", which names another host'),
    ("../../x", "it climbs above the header's directory"),
    ("sub/../../x", "it climbs above the header's directory"),
    ("sub\\..\\..\\x", "it climbs above the header's directory"),
    ("sub/..", "it names no file"),
])
def test_a_header_cannot_send_the_reader_elsewhere(served, tmp_path, name, why):
    www = tmp_path / "www"
    text = (www / "rec.vqr").read_text().replace("file{rec.2}", "file{" + name + "}")
    (www / "sub").mkdir()
    (www / "sub" / "rec.vqr").write_text(text)
    shutil.copy(www / "rec.1", www / "sub" / "rec.1")
    with vqr.open(served.url("sub/rec.vqr")) as f:
        assert f.channels[1].problem is not None and why in f.channels[1].problem
        assert f.problems == [f"channel 2: {f.channels[1].problem}"]
        with pytest.raises(vqr.Error) as raised:
            f.read(1, start=3, count=2)
        np.testing.assert_array_equal(f.read(0), vqr.open(local_example()).read(0))
    assert f'its sample file name "{name}" is refused: {why}' in str(raised.value)
    assert raised.value.status == 9
    assert sorted(r[0] for r in served.requests) == ["/sub/rec.1", "/sub/rec.vqr"]


def test_a_redirect_of_a_sample_file_is_not_followed(served, tmp_path):
    with RangeServer(tmp_path / "www") as elsewhere:
        served.redirects["rec.2"] = elsewhere.url("rec.2")
        with vqr.open(served.url("rec.vqr")) as f:
            with pytest.raises(vqr.Error) as raised:
                f.read(1)
        assert elsewhere.requests == []
    assert "302" in str(raised.value) and "not followed" in str(raised.value)
    assert served.url("rec.2") in str(raised.value)


def test_names_below_the_header_resolve_on_its_own_server(served, tmp_path):
    www = tmp_path / "www"
    (www / "a" / "b").mkdir(parents=True)
    shutil.copy(www / "rec.2", www / "a" / "rec 2?#")
    text = (www / "rec.vqr").read_text().replace("file{rec.2}", "file{./b/../rec 2?#}")
    (www / "a" / "rec.vqr").write_text(text)
    for part in ("rec.1", "rec.3"):
        shutil.copy(www / part, www / "a" / part)
    with vqr.open(served.url("a/rec.vqr")) as f:
        np.testing.assert_array_equal(f.read(1), vqr.open(local_example()).read(1))
    assert ("/a/rec 2?#", "bytes=0-23", 24) in served.requests


def test_messages_show_no_user_information_or_query(served, tmp_path):
    os.remove(tmp_path / "www" / "rec.2")
    url = served.url("rec.vqr", user="reader:secret1@") + "?token=secret2"
    with vqr.open(url) as f:
        assert f.path == served.url("rec.vqr")
        with pytest.raises(vqr.Error) as raised:
            f.read(1)
    ds = xr.open_dataset(url, engine="vqr")
    assert ds.encoding["source"] == served.url("rec.vqr")
    assert "secret" not in str(raised.value) + raised.value.path
    with pytest.raises(vqr.Error) as missing:
        vqr.open(served.url("none.vqr", user="reader:secret1@") + "?token=secret2")
    assert "secret" not in str(missing.value) + missing.value.path


def test_a_sample_file_that_changes_while_open_is_refused(served, tmp_path):
    with vqr.open(served.url("rec.vqr")) as f:
        before = f.read(0)
        sample = tmp_path / "www" / "rec.1"
        data = sample.read_bytes()
        sample.write_bytes(data[::-1])
        os.utime(sample, ns=(1, 10**18))
        with pytest.raises(vqr.Error) as raised:
            f.read(0)
    assert "changed while the recording is open" in str(raised.value)
    assert served.url("rec.1") in str(raised.value)
    np.testing.assert_array_equal(before, vqr.open(local_example()).read(0))


def run_without(module, code):
    """Runs code in a fresh interpreter in which module cannot be imported."""
    script = f"import sys\nsys.modules[{module!r}] = None\n{code}"
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env=dict(os.environ), timeout=60)


@pytest.mark.parametrize("module, url, package", [
    ("fsspec", "memory://x/rec.vqr", "python3-fsspec"),
    ("fsspec", "http://127.0.0.1:9/rec.vqr", "python3-fsspec"),
    ("aiohttp", "http://127.0.0.1:9/rec.vqr", "python3-aiohttp"),
])
def test_a_remote_url_without_its_packages_names_them(module, url, package):
    done = run_without(module, f"import vqr\ntry:\n    vqr.open({url!r})\n"
                               "except ImportError as e:\n    print(e)\n")
    assert package in done.stdout, done.stderr


def test_local_reading_needs_neither_package():
    code = (f"import vqr, xarray\nf = vqr.open({local_example()!r})\nprint(f.read(0)[0])\n"
            f"print(float(xarray.open_dataset({local_example()!r}).temperature[0]))\n")
    for module in ("fsspec", "aiohttp"):
        done = run_without(module, code)
        assert done.returncode == 0 and done.stdout.split() == ["21.37", "21.37"], done.stderr
