"""Writing data files: what the module stores and reads back is what the library's own
writer and reader make of the same doubles (library_roundtrip), byte for byte."""
import datetime
import os
import subprocess
import sys

import numpy as np
import pytest

import vqr
from conftest import native_memory, program

UNDEFINED = float(np.float32(2e38))
HUGE = sys.float_info.max


def awkward_values(code):
    """Values at and around every rule of a code: the range ends of the stored integers,
    halves that round, the undefined thresholds, NaN and the infinities."""
    zero = {"u2": 32767, "u3": 8388607, "u4": 2147483647, "f4": 0}[code]
    edges = [zero + d for d in (-0.5, -0.49, 0.49, 0.5, 0.51, 1, -1)] if zero else []
    edges += [-zero - 0.5, -zero - 0.51, -zero - 1, -zero, zero + 0.49, zero + 0.5]
    values = [0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 21.37, -1e10, 1e10, 1e38, 1.0000001e38,
              9.99e37, 1.4999e38, 1.5e38, 2e38, 3e38, HUGE, -HUGE, 5e-324, -5e-324, np.nan,
              np.inf, -np.inf, 3.4028234e38, -3.4028236e38]
    rng = np.random.default_rng(14)
    return np.array(values + edges + list(rng.normal(0, zero or 1e6, 50)), dtype=np.float64)


CALIBRATIONS = [(1.0, 1.0, 0.0), (0.01, 1.0, 0.0), (0.001, 2.0, 1000.0), (-0.5, 1.0, -3.0)]


def library_roundtrip(tmp_path, values, code, scale, sensitivity, base):
    source = tmp_path / "in.f64"
    back = tmp_path / "back.f64"
    values.tofile(source)
    subprocess.run([program("VQR_LIBRARY_ROUNDTRIP"), code, repr(scale), repr(sensitivity),
                    repr(base), tmp_path / "library", source, back], check=True)
    return np.fromfile(back, dtype=np.float64)


@pytest.mark.parametrize("calibration", CALIBRATIONS)
@pytest.mark.parametrize("code", ["u2", "u3", "u4", "f4"])
def test_round_trip_equals_the_library_writer_and_reader(tmp_path, code, calibration):
    scale, sensitivity, base = calibration
    values = awkward_values(code)
    expected = library_roundtrip(tmp_path, values, code, scale, sensitivity, base)

    vqr.write(tmp_path / "module", np.datetime64("2000-01-01"), 1.0, [values], names=["x"],
              code=code, scale=scale, sensitivity=sensitivity, base=base)
    assert (tmp_path / "module.1").read_bytes() == (tmp_path / "library.1").read_bytes()
    with vqr.open(tmp_path / "module") as f:
        c = f.channels[0]
        assert (c.code, c.scale, c.sensitivity, c.base, c.length) == (
            code, scale, sensitivity, base, len(values))
        kept = f.read(0, undefined="keep")
        assert kept.tobytes() == expected.tobytes()
        read = f.read(0)
        undefined = expected == UNDEFINED
        assert np.isnan(read[undefined]).all()
        assert read[~undefined].tobytes() == expected[~undefined].tobytes()


def test_what_read_gives_for_the_rules_of_the_docstring(tmp_path):
    largest = float(np.float32(1e38))  # the largest value handed out, 9.9999997e37
    values = np.array([np.nan, np.inf, -np.inf, 1.5e38, largest, -1.0, 65534.0, 1.5, 1e38])
    vqr.write(tmp_path / "f", np.datetime64("2000-01-01"), 1, [values, values, values - 32767],
              code=["f4", "u2", "u2"])
    with vqr.open(tmp_path / "f") as f:
        np.testing.assert_array_equal(
            f.read(0), [np.nan, np.nan, -np.inf, np.nan, largest, -1, 65534, 1.5, np.nan])
        # u2 with the plain calibration: 0 .. 65534 after adding 32767 and rounding.
        np.testing.assert_array_equal(
            f.read(1), [np.nan, np.nan, np.nan, np.nan, np.nan, -1, np.nan, 2, np.nan])
        np.testing.assert_array_equal(
            f.read(2), [np.nan, np.nan, np.nan, np.nan, np.nan, np.nan, 32767, -32765, np.nan])


def test_the_header_of_a_written_file(tmp_path, vqrdump):
    start = datetime.datetime(2024, 2, 29, 23, 59, 59, 250000)
    vqr.write(tmp_path / "f", start, datetime.timedelta(milliseconds=1500),
              [[1, 2, 3], np.array([4, 5, 6], dtype=np.int16)],
              names=["a,b", ""], units=["m", "s"], code=["u4", "f4"], scale=[0.5, 1.0],
              base=[1.0, 0.0])
    with vqr.open(tmp_path / "f") as f:
        assert f.start == np.datetime64("2024-02-29T23:59:59.250000")
        assert f.sampling == np.timedelta64(1500, "ms")
        assert f.length == 3
        assert [(c.number, c.name, c.unit, c.code, c.scale, c.base, c.offset) for c in f.channels] == [
            (1, "a,b", "m", "u4", 0.5, 1.0, 0), (2, "", "s", "f4", 1.0, 0.0, 0)]
        np.testing.assert_array_equal(f.read(0), [1, 2, 3])
        np.testing.assert_array_equal(f.read(1), [4, 5, 6])
    assert vqrdump(tmp_path / "f", "--csv").splitlines()[0] == 'time,"a,b",2'


@pytest.mark.parametrize("start, sampling, first, step_us", [
    (np.datetime64("1970-01-01T00:00:00.000001"), np.timedelta64(1, "us"), "1970-01-01T00:00:00.000001", 1),
    (np.datetime64("2000-01-01", "ns"), np.timedelta64(1, "D"), "2000-01-01", 86_400_000_000),
    (datetime.datetime(2000, 1, 1, 1, tzinfo=datetime.timezone(datetime.timedelta(hours=1))), 0.25,
     "2000-01-01T00:00", 250_000),
    (np.datetime64("0000-03-01"), 10, "0000-03-01", 10_000_000),
    (np.datetime64("9999-12-31T23:59:59"), 2.0000004, "9999-12-31T23:59:59", 2_000_000),
])
def test_starts_and_samplings_of_every_kind(tmp_path, start, sampling, first, step_us):
    vqr.write(tmp_path / "f", start, sampling, [[1.0, 2.0]])
    with vqr.open(tmp_path / "f") as f:
        assert f.start == np.datetime64(first, "us")
        assert f.sampling == np.timedelta64(step_us, "us")
        assert f.end == f.start + f.sampling


def test_no_channels_and_empty_channels(tmp_path):
    vqr.write(tmp_path / "none", np.datetime64("2000-01-01"), 1, [])
    vqr.write(tmp_path / "empty", np.datetime64("2000-01-01"), 1, [[], []], code="u2")
    with vqr.open(tmp_path / "none") as f:
        assert (f.length, f.channels) == (0, [])
        assert f.to_pandas().shape == (0, 0)
    with vqr.open(tmp_path / "empty") as f:
        assert f.length == 0 and len(f.channels) == 2
        assert f.read(1).shape == (0,)


def test_an_existing_file_is_replaced(tmp_path):
    vqr.write(tmp_path / "f", np.datetime64("2000-01-01"), 1, [np.arange(100.0)] * 3)
    vqr.write(tmp_path / "f", np.datetime64("2001-01-01"), 2, [[7.0]])
    assert (tmp_path / "f.1").stat().st_size == 4
    with vqr.open(tmp_path / "f") as f:
        assert (f.length, len(f.channels), f.read(0)[0]) == (1, 1, 7.0)


def test_a_failed_write_leaves_no_header(tmp_path):
    (tmp_path / "f.2").mkdir()  # the second sample file cannot be created
    with pytest.raises(vqr.Error) as raised:
        vqr.write(tmp_path / "f", np.datetime64("2000-01-01"), 1, [[1.0], [2.0]])
    assert raised.value.status == 9
    assert raised.value.path == str(tmp_path / "f.2")
    assert isinstance(raised.value, OSError)
    assert not (tmp_path / "f.vqr").exists()


@pytest.mark.skipif(os.geteuid() == 0, reason="root writes into a read-only directory")
def test_a_header_that_cannot_be_written(tmp_path):
    (tmp_path / "ro").mkdir()
    os.chmod(tmp_path / "ro", 0o500)
    try:
        with pytest.raises(vqr.Error) as raised:
            vqr.write(tmp_path / "ro" / "f", np.datetime64("2000-01-01"), 1, [])
        assert raised.value.path == str(tmp_path / "ro" / "f.vqr")
    finally:
        os.chmod(tmp_path / "ro", 0o700)


def files_of(directory):
    """Every file of directory, with its bytes."""
    return {p.name: p.read_bytes() for p in sorted(directory.iterdir())}


def write_with_a_file_size_limit(base, limit, length, code):
    """vqr.write in a child process whose files may not grow past limit bytes (a write
    past it fails, as on a full disk) of one channel of length samples per code; returns
    the vqr.Error's status and path."""
    script = f"""
import resource, signal
import numpy as np
import vqr
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, ({limit}, resource.RLIM_INFINITY))
try:
    arrays = [np.full({length}, float(i)) for i in range({len(code)})]
    vqr.write({str(base)!r}, np.datetime64("2000-01-01"), 1, arrays, code={code!r})
except vqr.Error as e:
    assert e.path in str(e), str(e)
    print(e.status, e.path)
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    status, path = done.stdout.split(" ", 1)
    return int(status), path.strip()


@pytest.mark.parametrize("old_channels", [0, 2])
@pytest.mark.parametrize("codes, failing", [(["f4"], 1), (["u2", "f4", "f4"], 2)])
def test_a_write_that_fails_part_way_leaves_the_old_file_as_it_was(tmp_path, old_channels,
                                                                   codes, failing):
    """20000 samples fit the limit as u2 (40000 bytes) but not as f4: the write fails at
    channel failing, after the channels before it were written whole."""
    if old_channels:
        vqr.write(tmp_path / "f", np.datetime64("1999-01-01"), 2,
                  [np.arange(100.0) + i for i in range(old_channels)], names=["a", "b"])
    before = files_of(tmp_path)
    status, path = write_with_a_file_size_limit(tmp_path / "f", 65536, 20000, codes)
    assert (status, path) == (14, str(tmp_path / f"f.{failing}"))
    assert files_of(tmp_path) == before  # no new header, no temporary, no lock file


def test_a_write_over_a_file_of_more_channels_leaves_no_stale_sample_file(tmp_path):
    vqr.write(tmp_path / "f", np.datetime64("2000-01-01"), 1, [np.arange(10.0)] * 4)
    vqr.write(tmp_path / "f", np.datetime64("2001-01-01"), 1, [[1.0, 2.0], [3.0, 4.0]])
    assert sorted(files_of(tmp_path)) == ["f.1", "f.2", "f.vqr"]
    vqr.write(tmp_path / "f", np.datetime64("2001-01-01"), 1, [[], [], []])
    assert sorted(files_of(tmp_path)) == ["f.vqr"]  # empty channels have no sample files
    with vqr.open(tmp_path / "f") as f:
        assert (f.length, len(f.channels)) == (0, 3)


def test_a_second_writer_is_refused_while_the_lock_is_held(tmp_path):
    import fcntl
    vqr.write(tmp_path / "f", np.datetime64("2000-01-01"), 1, [[1.0]])
    before = files_of(tmp_path)
    with open(tmp_path / "f.vqr.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        with pytest.raises(vqr.Error) as raised:
            vqr.write(tmp_path / "f", np.datetime64("2001-01-01"), 1, [[2.0], [3.0]])
        assert raised.value.path == str(tmp_path / "f.vqr")
        assert str(tmp_path / "f.vqr.lock") in str(raised.value)
        assert files_of(tmp_path) == {**before, "f.vqr.lock": b""}
    vqr.write(tmp_path / "f", np.datetime64("2001-01-01"), 1, [[2.0], [3.0]])
    assert sorted(files_of(tmp_path)) == ["f.1", "f.2", "f.vqr"]


@pytest.mark.parametrize("name", ["bad\x01name", " padded", "no-such-dir/f", ""])
def test_a_name_no_data_file_can_have(tmp_path, name):
    with pytest.raises(vqr.Error) as raised:
        vqr.write(str(tmp_path / name) if name else name, START, 1, [[1.0]])
    assert raised.value.path in str(raised.value)
    assert os.listdir(tmp_path) == []


START = np.datetime64("2000-01-01")


@pytest.mark.parametrize("arguments, error", [
    (dict(arrays=[[1.0], [1.0, 2.0]]), ValueError),          # different lengths
    (dict(arrays=[np.zeros((2, 2))]), ValueError),            # two dimensions
    (dict(arrays=[[1.0]], code="f8"), ValueError),            # unknown code
    (dict(arrays=[[1.0]], code="txt"), ValueError),           # no stored numbers
    (dict(arrays=[[1.0]], code=["f4", "u2"]), ValueError),    # a list of the wrong length
    (dict(arrays=[[1.0]], names=["a", "b"]), ValueError),
    (dict(arrays=[[1.0]], sampling=0), ValueError),
    (dict(arrays=[[1.0]], sampling=-1.0), ValueError),
    (dict(arrays=[[1.0]], sampling=np.nan), ValueError),
    (dict(arrays=[[1.0]], sampling=np.timedelta64("NaT")), ValueError),
    (dict(arrays=[[1.0]], start=np.datetime64("NaT")), ValueError),
    (dict(arrays=[[1.0]], start=np.datetime64("0000-02-28")), ValueError),
    (dict(arrays=[[1.0]], sampling=datetime.timedelta(days=999_999_999)), ValueError),
    (dict(arrays="abc"), TypeError),
    (dict(arrays=[["a", "b"]]), TypeError),
    (dict(arrays=[[1.0]], start="2000-01-01"), TypeError),
    (dict(arrays=[[1.0]], start=0), TypeError),
    (dict(arrays=[[1.0]], sampling="1s"), TypeError),
    (dict(arrays=[[1.0]], sampling=True), TypeError),
    (dict(arrays=[[1.0]], names="x"), TypeError),
    (dict(arrays=[[1.0]], names=[1]), TypeError),
    (dict(arrays=[[1.0]], code=3), TypeError),
    (dict(arrays=[[1.0]], scale="1"), TypeError),
    (dict(arrays=[[1.0]], name=3), TypeError),
    (dict(arrays=[object()]), TypeError),
    (dict(arrays=5), TypeError),
])
def test_bad_arguments(tmp_path, arguments, error):
    call = dict(name=tmp_path / "f", start=START, sampling=1)
    call.update(arguments)
    with pytest.raises(error):
        vqr.write(**call)
    assert not (tmp_path / "f.vqr").exists()


def test_more_channels_than_open_files(tmp_path):
    """Each channel's sample file is closed when the module is done with it, so that a file
    of more channels than the process may hold open files is written and read."""
    script = f"""
import resource
import numpy as np
import vqr
resource.setrlimit(resource.RLIMIT_NOFILE, (64, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
arrays = [np.arange(3.0) + i for i in range(200)]
vqr.write({str(tmp_path / "f")!r}, np.datetime64("2000-01-01"), 1, arrays)
with vqr.open({str(tmp_path / "f")!r}) as f:
    for i in range(200):
        np.testing.assert_array_equal(f.read(i), arrays[i])
    np.testing.assert_array_equal(f.read(7, start=1), arrays[7][1:])
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr


@pytest.mark.parametrize("calibration", [dict(scale=np.nan), dict(sensitivity=np.inf),
                                         dict(base=-np.inf), dict(scale=[1.0, float("nan")])])
def test_a_calibration_that_is_not_finite_is_refused_before_anything_is_written(tmp_path,
                                                                               calibration):
    """The header's reader refuses "nan" and "inf": such a file could not be opened."""
    vqr.write(tmp_path / "f", START, 1, [[1.0], [2.0]])
    before = files_of(tmp_path)
    with pytest.raises(ValueError, match="finite"):
        vqr.write(tmp_path / "f", START, 1, [[3.0], [4.0]], **calibration)
    assert files_of(tmp_path) == before


@pytest.mark.parametrize("arguments", [dict(name="a\0b"), dict(name=b"a\0b"),
                                       dict(names=["x\0y"]), dict(units=["\0"])])
def test_a_nul_character_is_refused(tmp_path, arguments):
    os.chdir(tmp_path)
    call = dict(name=tmp_path / "f", start=START, sampling=1, arrays=[[1.0]])
    call.update(arguments)
    with pytest.raises(ValueError, match="NUL"):
        vqr.write(**call)
    assert os.listdir(tmp_path) == []


def run_child(script):
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


@native_memory
@pytest.mark.parametrize("source", [
    "np.broadcast_to(np.float32(1.5), n)",             # one value seen n times
    "np.arange(2 * n, dtype=np.int32)[::2]",           # every second value
    "np.arange(n, dtype=np.float64)",                  # float64 as it is: no copy at all
])
def test_arrays_are_converted_in_blocks_not_copied_whole(tmp_path, source):
    """10^7 samples as float64 would take 80 MB: the write takes them block by block, and
    the process grows by far less."""
    out = run_child(f"""
import resource
import numpy as np
import vqr
n = 10**7
values = {source}
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
vqr.write({str(tmp_path / "f")!r}, np.datetime64("2000-01-01"), 1, [values])
grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
with vqr.open({str(tmp_path / "f")!r}) as f:
    np.testing.assert_array_equal(f.read(0, start=n - 3), np.asarray(values[-3:], float))
print(grown)
""")
    assert int(out) < 30_000  # kilobytes


@native_memory
def test_more_samples_than_a_channel_holds_are_refused_without_a_copy(tmp_path):
    """2^31 values of one broadcast float: a float64 copy would take 16 GiB."""
    out = run_child(f"""
import resource
import numpy as np
import vqr
resource.setrlimit(resource.RLIMIT_AS, (2 << 30, resource.RLIM_INFINITY))
try:
    vqr.write({str(tmp_path / "f")!r}, np.datetime64("2000-01-01"), 1,
              [np.broadcast_to(np.float32(1), 2**31)])
except ValueError as e:
    print(e)
""")
    assert "2147483647" in out
    assert os.listdir(tmp_path) == []


@native_memory
@pytest.mark.parametrize("dtype", ["object", "int64"])
def test_running_out_of_memory_is_memory_error(tmp_path, dtype):
    """Objects are converted whole first, integers block by block; either way, memory that
    cannot be had is MemoryError, and nothing is left behind."""
    out = run_child(f"""
import resource
import numpy as np
import vqr
values = np.zeros(10**7, dtype={dtype!r})
used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
# Room for the blocks but not for a float64 copy of the whole (80 MB).
resource.setrlimit(resource.RLIMIT_AS, (used + (40 << 20), resource.RLIM_INFINITY))
try:
    vqr.write({str(tmp_path / "f")!r}, np.datetime64("2000-01-01"), 1, [values])
    print("written")
except MemoryError:
    print("MemoryError")
""")
    assert out.strip() == ("MemoryError" if dtype == "object" else "written")
    assert sorted(os.listdir(tmp_path)) == ([] if dtype == "object" else ["f.1", "f.vqr"])


def test_the_recordings_texts_and_the_channels_comments(tmp_path, vqrdump):
    vqr.write(tmp_path / "f", START, 1, [[1.0], [2.0]], site="Hill {top}", latitude=52.25,
              longitude="21°E", height=110, comment="two\nlines", comments=["first", ""])
    with vqr.open(tmp_path / "f") as f:
        assert (f.site, f.latitude, f.longitude, f.height, f.comment) == (
            "Hill {top}", "52.25", "21°E", "110", "two\nlines")
        assert [c.comment for c in f.channels] == ["first", ""]
    for bad, error in ((dict(latitude=True), TypeError), (dict(height=np.nan), ValueError),
                       (dict(site=3), TypeError), (dict(comments=["a"]), ValueError),
                       (dict(comment="a\0"), ValueError)):
        with pytest.raises(error):
            vqr.write(tmp_path / "g", START, 1, [[1.0], [2.0]], **bad)
    assert not (tmp_path / "g.vqr").exists()
