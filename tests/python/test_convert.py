"""to_one_second: the tool's conversion, byte for byte, without a word on the console and
without touching the process's signal handlers."""
import os
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import vqr
from conftest import program


def tool(input_path, output_path):
    return subprocess.run([program("VQR2SEC"), str(input_path), str(output_path)],
                          capture_output=True, text=True)


def files_of(base):
    """The header and sample files of a data file, by their name parts."""
    return {p.name: p.read_bytes() for p in base.parent.iterdir() if p.name.startswith(base.name + ".")}


def inputs(directory):
    """A few inputs: the example's shape, every code, stretches a channel does not store,
    samplings that are not whole seconds, and one below a second."""
    rng = np.random.default_rng(11)
    made = {}
    for name, sampling, n in (("tens", 10, 500), ("odd", 2.5, 1000), ("fast", 0.4, 300), ("one", 7, 1)):
        values = [np.round(rng.normal(0, 50, n), 2) for _ in range(4)]
        values[0][::9] = np.nan
        values[2][:n // 3] = np.nan
        vqr.write(directory / name, np.datetime64("2023-11-21T06:00:00.25"), sampling, values,
                  names=["a", "b", "", "d, e"], units=["m", "", "s", "K"], code=["u2", "u3", "u4", "f4"],
                  scale=[0.01, 0.01, 0.001, 1.0], base=[0, 100, 0, 0])
        made[name] = directory / name
    return made


def test_the_output_is_the_tools_byte_for_byte(tmp_path, example, capfd):
    made = inputs(tmp_path)
    made["example"] = example
    for name, source in made.items():
        (tmp_path / "tool" / name).mkdir(parents=True)
        (tmp_path / "module" / name).mkdir(parents=True)
        by_tool = tmp_path / "tool" / name / "out1s"
        by_module = tmp_path / "module" / name / "out1s"
        assert tool(source, by_tool).returncode == 0
        capfd.readouterr()
        length = vqr.to_one_second(source, by_module)
        assert capfd.readouterr() == ("", "")
        assert files_of(by_module) == files_of(by_tool), name
        with vqr.open(by_module) as f:
            assert length == f.length
            assert f.sampling == np.timedelta64(1, "s")
    with vqr.open(tmp_path / "module" / "example" / "out1s") as f:
        assert f.length == 71


def test_the_signal_handlers_stay_as_they_were(tmp_path, example):
    before = {s: signal.getsignal(s) for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE)}
    vqr.to_one_second(example, tmp_path / "out")
    assert {s: signal.getsignal(s) for s in before} == before


def test_an_output_named_with_vqr_keeps_it(tmp_path, example):
    assert vqr.to_one_second(example, tmp_path / "out.vqr") == 71
    assert (tmp_path / "out.vqr.vqr").exists()


@pytest.mark.parametrize("case", ["missing input", "bad header", "short sample file",
                                  "output over the input", "no output directory"])
def test_failures_raise_the_tools_message(tmp_path, example, capfd, case):
    output = tmp_path / "out"
    status, path = 1, str(output)
    if case == "missing input":
        example = tmp_path / "none"
        status, path = 3, str(example) + ".vqr"
    elif case == "bad header":
        example.with_suffix(".vqr").write_bytes(b"#vqrTXT0[info]")
        status, path = 18, str(example) + ".vqr"
    elif case == "short sample file":
        example.with_suffix(".2").write_bytes(b"\0\0")
        path = str(example) + ".vqr"
    elif case == "output over the input":
        output = example.parent / "rec"
        path = str(output)
    else:
        output = tmp_path / "missing" / "out"
        path = str(output)
    expected = tool(example, output)
    assert expected.returncode == 1
    capfd.readouterr()
    with pytest.raises(vqr.Error) as raised:
        vqr.to_one_second(example, output)
    assert capfd.readouterr() == ("", "")
    assert expected.stderr.strip() in str(raised.value)
    assert (raised.value.status, raised.value.path) == (status, path)
    assert not (tmp_path / "out.vqr").exists()


def test_wrong_types():
    with pytest.raises(TypeError):
        vqr.to_one_second(None, "out")
    with pytest.raises(TypeError):
        vqr.to_one_second("in", 3)


def child(script, *args):
    """A child interpreter running script with args, started, not waited for."""
    return subprocess.Popen([sys.executable, "-c", script, *map(str, args)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def test_ctrl_c_stops_the_conversion_with_nothing_committed(tmp_path):
    """SIGINT while the channels are converted: KeyboardInterrupt, the old output as it
    was, no temporary and no lock left. Many small channels on one CPU make the run long
    enough to be interrupted in the middle."""
    vqr.write(tmp_path / "in", np.datetime64("2000-01-01"), 100,
              [np.arange(100.0)] * 3000, code="u2")
    vqr.write(tmp_path / "out", np.datetime64("1999-01-01"), 1, [[1.0, 2.0]])
    before = {p.name: p.read_bytes() for p in tmp_path.iterdir() if p.name.startswith("out")}
    run = child("""
import os, signal, sys, vqr
os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
# Python leaves SIGINT alone when it starts ignored, as in a shell's background job.
signal.signal(signal.SIGINT, signal.default_int_handler)
try:
    vqr.to_one_second(sys.argv[1], sys.argv[2])
    print("done")
except KeyboardInterrupt:
    print("interrupted")
""", tmp_path / "in", tmp_path / "out")
    try:
        deadline = time.monotonic() + 20
        while not any(".tmp" in p.name for p in tmp_path.iterdir()):
            assert run.poll() is None and time.monotonic() < deadline, "no temporary seen"
            time.sleep(0.001)
        run.send_signal(signal.SIGINT)
        out, err = run.communicate(timeout=20)
    finally:
        run.kill()
    assert (run.returncode, out.strip()) == (0, "interrupted"), err
    after = {p.name: p.read_bytes() for p in tmp_path.iterdir() if p.name.startswith("out")}
    assert after == before


def test_a_fifo_as_input_header_is_refused_not_waited_on(tmp_path, example):
    fifo = tmp_path / "pipe.vqr"
    os.mkfifo(fifo)
    run = child("""
import sys, vqr
try:
    vqr.to_one_second(sys.argv[1], sys.argv[2])
except vqr.Error as e:
    print(e.status, e.path)
""", tmp_path / "pipe", tmp_path / "out")
    try:
        out, err = run.communicate(timeout=20)
    finally:
        run.kill()
    assert out.strip() == f"3 {fifo}", err
    assert sorted(p.name for p in tmp_path.iterdir()) == ["pipe.vqr", "rec.1", "rec.2", "rec.3",
                                                         "rec.vqr"]


def test_any_number_of_threads_gives_the_same_output(tmp_path):
    made = inputs(tmp_path)
    outputs = {}
    for threads in (1, 3, None):
        out = tmp_path / f"out{threads}"
        vqr.to_one_second(made["tens"], out, threads=threads)
        outputs[threads] = {name.split(".", 1)[1]: data for name, data in files_of(out).items()
                            if not name.endswith(".vqr")}
    assert outputs[1] == outputs[3] == outputs[None]
    for bad, error in ((0, ValueError), (True, TypeError), (1.5, TypeError)):
        with pytest.raises(error):
            vqr.to_one_second(made["tens"], tmp_path / "bad", threads=bad)


def test_threads_follow_the_programs_rule():
    """The module counts CPUs as the programs do (through _vqr): the affinity mask and the
    control group's quota, never more than the work items or the cap; on one CPU, one
    thread for to_one_second's channels and the engine's reads alike."""
    run = child("""
import os, vqr
from vqr import _vqr, xarray_engine
allowed = len(os.sched_getaffinity(0))
assert 1 <= _vqr.working_threads(16, 8) <= min(allowed, 8)
assert _vqr.working_threads(2, 8) <= 2 and _vqr.working_threads(0, 8) == 1
os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
print(_vqr.working_threads(16, 8), xarray_engine._threads(100))
""")
    out, err = run.communicate(timeout=60)
    assert (run.returncode, out.split()) == (0, ["1", "1"]), err
