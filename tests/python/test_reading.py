"""Reading a data file: its description, its channels, windows of its grid, its instants."""
import os
import sys
import threading
import time

import numpy as np
import pytest

import vqr
from conftest import EXAMPLE

NAN = np.nan
TEMPERATURE = [21.37, 21.400000000000002, 21.45, NAN, 21.52, 21.5, 21.48, 21.46]
PRESSURE = [NAN, NAN, 1013.25, 1013.2, 1013.1, 1013.05, 1012.98, 1012.9]
WIND = [3.5, 4.25, 5.0, 4.75, 4.5, NAN, NAN, NAN]


def same(actual, expected):
    np.testing.assert_array_equal(actual, np.array(expected, dtype=np.float64))


def test_every_field_of_the_example():
    with vqr.open(EXAMPLE) as f:
        assert f.path == str(EXAMPLE) + ".vqr"
        assert f.start == np.datetime64("2023-11-21T06:00:00", "us")
        assert f.end == np.datetime64("2023-11-21T06:01:10", "us")
        assert f.start.dtype == np.dtype("datetime64[us]")
        assert f.sampling == np.timedelta64(10, "s")
        assert f.sampling.dtype == np.dtype("timedelta64[us]")
        assert f.length == 8 and isinstance(f.length, int)
        assert (f.site, f.latitude, f.longitude, f.height) == (
            "Example station", "52.2297", "21.0122", "110")
        assert f.comment == "Example recording for vqr2sec:\nthree channels sampled every 10 s."
        described = [(c.index, c.number, c.name, c.unit, c.code, c.scale, c.sensitivity, c.base,
                      c.offset, c.length, c.file) for c in f.channels]
        assert described == [
            (0, 1, "temperature", "degC", "u2", 0.01, 1.0, 0.0, 0, 8, str(EXAMPLE) + ".1"),
            (1, 2, "pressure", "hPa", "u4", 0.001, 1.0, 1000.0, 2, 6, str(EXAMPLE) + ".2"),
            (2, 3, "wind speed", "m/s", "f4", 1.0, 1.0, 0.0, 0, 5, str(EXAMPLE) + ".3"),
        ]
        assert [(c.rotation, c.delay, c.comment) for c in f.channels] == [
            (0.0, np.timedelta64(0, "us"), "")] * 3
        same(f.read(0), TEMPERATURE)
        same(f.read(1), PRESSURE)
        same(f.read(2), WIND)


@pytest.mark.parametrize("name", [EXAMPLE, str(EXAMPLE) + ".vqr", str(EXAMPLE).encode()])
def test_a_name_with_or_without_its_extension(name):
    with vqr.open(name) as f:
        assert f.length == 8


def test_channels_by_position_by_name_and_by_number():
    with vqr.open(EXAMPLE) as f:
        same(f.read("wind speed"), WIND)
        assert f.channel(number=2).name == "pressure"
        assert f.channel(number=3).index == 2
        with pytest.raises(KeyError):
            f.channel(number=4)
        assert f.read(np.int64(1)).dtype == np.float64
        assert f.channel(1).name == "pressure"
        assert f.channel("wind speed").number == 3


@pytest.mark.parametrize("call, error", [
    (lambda f: f.channel(2**40), IndexError),
    (lambda f: f.channel(2**70), IndexError),
    (lambda f: f.channel(-1), IndexError),
    (lambda f: f.channel("humidity"), KeyError),
    (lambda f: f.channel(number=2**40), KeyError),
    (lambda f: f.channel(True), TypeError),
    (lambda f: f.channel(), TypeError),
    (lambda f: f.channel(0, number=1), TypeError),
    (lambda f: f.read(0, start=True), TypeError),
    (lambda f: f.read(0, start=0, count=False), TypeError),
    (lambda f: f.times(start=np.bool_(True)), TypeError),
    (lambda f: f.channel(number=True), TypeError),
])
def test_channel_choices_outside_the_file_or_of_the_wrong_type(call, error):
    with vqr.open(EXAMPLE) as f:
        with pytest.raises(error):
            call(f)


@pytest.mark.parametrize("start, count, expected", [
    (0, None, TEMPERATURE),
    (2, 3, TEMPERATURE[2:5]),
    (0, 0, []),
    (8, None, []),           # the end of the grid: an empty window
    (8, 0, []),
    (7, 1, TEMPERATURE[7:]),
    (0, 8, TEMPERATURE),
])
def test_windows_inside_the_grid(start, count, expected):
    with vqr.open(EXAMPLE) as f:
        same(f.read(0, start=start, count=count), expected)
        assert len(f.times(start=start, count=count)) == len(expected)


@pytest.mark.parametrize("start, count", [(-1, None), (9, None), (0, 9), (7, 2), (8, 1),
                                          (2, -1), (2**63, None), (0, 2**70)])
def test_windows_outside_the_grid(start, count):
    with vqr.open(EXAMPLE) as f:
        with pytest.raises(IndexError):
            f.read(0, start=start, count=count)
        with pytest.raises(IndexError):
            f.times(start=start, count=count)


def test_stretches_a_channel_does_not_store_at_both_edges():
    with vqr.open(EXAMPLE) as f:
        same(f.read("pressure", start=0, count=3), PRESSURE[:3])
        same(f.read("wind speed", start=4, count=4), WIND[4:])


def test_undefined_kept_as_the_library_value():
    undefined = float(np.float32(2e38))
    with vqr.open(EXAMPLE) as f:
        kept = f.read(0, undefined="keep")
        assert kept[3] == undefined
        same(np.delete(kept, 3), np.delete(TEMPERATURE, 3))
        same(f.read(1, count=2, undefined="keep"), [undefined, undefined])
        with pytest.raises(ValueError):
            f.read(0, undefined="zero")


def test_times_are_the_grid_instants():
    with vqr.open(EXAMPLE) as f:
        times = f.times()
        assert times.dtype == np.dtype("datetime64[us]")
        expected = np.datetime64("2023-11-21T06:00:00", "us") + np.arange(8) * np.timedelta64(10, "s")
        np.testing.assert_array_equal(times, expected)
        np.testing.assert_array_equal(f.times(start=6), expected[6:])


@pytest.mark.parametrize("channel, error", [
    (3, IndexError), (-1, IndexError), (2**64, IndexError),
    ("humidity", KeyError), ("Temperature", KeyError),
    (1.0, TypeError), (None, TypeError), (True, TypeError), (b"temperature", TypeError),
])
def test_unknown_channels(channel, error):
    with vqr.open(EXAMPLE) as f:
        with pytest.raises(error):
            f.read(channel)


@pytest.mark.parametrize("start, count", [(1.5, None), ("0", None), (0, 2.0)])
def test_window_of_a_wrong_type(start, count):
    with vqr.open(EXAMPLE) as f:
        with pytest.raises(TypeError):
            f.read(0, start=start, count=count)


def test_ambiguous_channel_name(example):
    header = example.with_suffix(".vqr")
    header.write_bytes(header.read_bytes().replace(b"name{pressure}", b"name{temperature}"))
    with vqr.open(example) as f:
        with pytest.raises(KeyError, match="ambiguous"):
            f.read("temperature")
        same(f.read(1), PRESSURE)


def test_every_use_after_close_raises():
    f = vqr.open(EXAMPLE)
    channel = f.channels[0]
    with f:
        pass
    assert f.closed
    uses = [lambda: f.read(0), lambda: f.times(), lambda: f.to_pandas(), lambda: f.start,
            lambda: f.length, lambda: f.channels, lambda: f.channel(number=1)]
    for use in uses:
        with pytest.raises(vqr.Error) as raised:
            use()
        assert raised.value.status == 1
        assert str(EXAMPLE) in str(raised.value)
    f.close()  # closing again does nothing
    assert channel.name == "temperature"  # a copy outlives its file
    assert "closed" in repr(f)


def test_two_threads_sharing_one_file(tmp_path):
    n = 300_000
    values = np.arange(n, dtype=np.float64) % 1000
    vqr.write(tmp_path / "big", np.datetime64("2020-01-01"), 1, [values, -values], code="u3")
    results, failures = [], []
    with vqr.open(tmp_path / "big") as f:
        def work(channel):
            try:
                for _ in range(5):
                    results.append((channel, f.read(channel)))
            except Exception as e:  # collected for the assertion below
                failures.append(e)
        threads = [threading.Thread(target=work, args=(i % 2,)) for i in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    assert failures == []
    assert len(results) == 20
    for channel, read in results:
        same(read, values if channel == 0 else -values)


def spins(seconds):
    """How many turns of a pure-Python loop the calling thread makes in that time."""
    turns, end = 0, time.perf_counter() + seconds
    while time.perf_counter() < end:
        turns += 1
    return turns


def test_reads_let_other_threads_run(tmp_path):
    """A read gives up the GIL while the library decodes, so that another thread runs on
    meanwhile (at about its own speed where a CPU is free); a read that kept the GIL would
    let it run only between reads, a tenth of that or less."""
    n = 8_000_000
    vqr.write(tmp_path / "big", np.datetime64("2020-01-01"), 1, [np.arange(n) % 1000.0],
              code="u3")
    out = np.empty(n)
    ratios = []
    # A short switch interval: a thread kept from running waits that long for its turn.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.0005)
    try:
        with vqr.open(tmp_path / "big") as f:
            f.read(0, out=out)
            for _ in range(3):
                alone = spins(0.15)
                reading = threading.Event()

                def read():
                    while not reading.is_set():
                        f.read(0, out=out)

                reader = threading.Thread(target=read)
                reader.start()
                try:
                    beside = spins(0.15)
                finally:
                    reading.set()
                    reader.join()
                ratios.append(beside / alone)
    finally:
        sys.setswitchinterval(interval)
    assert sorted(ratios)[1] > 0.3, ratios


def test_close_while_other_threads_read(tmp_path):
    values = np.ones(200_000)
    vqr.write(tmp_path / "f", np.datetime64("2020-01-01"), 1, [values])
    f = vqr.open(tmp_path / "f")
    outcomes = []

    def work():
        for _ in range(20):
            try:
                outcomes.append(f.read(0).sum())
            except vqr.Error as e:
                outcomes.append(e.status)
    threads = [threading.Thread(target=work) for _ in range(3)]
    for t in threads:
        t.start()
    f.close()
    for t in threads:
        t.join()
    assert set(outcomes) <= {200_000.0, 1}


def run_with_timeout(script, *args):
    """Runs script in a child interpreter and returns it; a child still running after 20 s
    failed (it blocked)."""
    import subprocess
    import sys
    return subprocess.run([sys.executable, "-c", script, *map(str, args)], capture_output=True,
                          text=True, timeout=20)


@pytest.mark.parametrize("part", ["header", "sample file"])
def test_a_fifo_is_refused_not_waited_on(example, part):
    """A FIFO without a writer would block the open for ever: refused as not a regular
    file, as the tools refuse it."""
    target = example.with_suffix(".vqr" if part == "header" else ".2")
    target.unlink()
    os.mkfifo(target)
    done = run_with_timeout("""
import sys, vqr
try:
    with vqr.open(sys.argv[1]) as f:
        f.read(0)
        f.read(1)
except vqr.Error as e:
    print(e.status, e.path)
    print(e)
""", example)
    assert done.returncode == 0, done.stderr
    status, path = done.stdout.splitlines()[0].split(" ", 1)
    assert (int(status), path) == ((3 if part == "header" else 9), str(target))
