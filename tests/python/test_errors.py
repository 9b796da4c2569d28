"""What each failure the library reports about a file raises: vqr.Error, an OSError with
the library's status, the file's path and a message naming it."""
import os
import subprocess
import sys

import numpy as np
import pytest

import vqr
from conftest import program


def header(example):
    return example.with_suffix(".vqr")


def replace_in_header(example, old, new):
    path = header(example)
    text = path.read_bytes()
    assert old in text
    path.write_bytes(text.replace(old, new))


@pytest.mark.parametrize("spoil, status", [
    (lambda e: header(e).unlink(), 3),                                  # no header
    (lambda e: header(e).write_bytes(b"#vqr"), 4),                      # shorter than its magic
    (lambda e: header(e).write_bytes(b"#vqrBZ20 and more"), 5),         # compressed
    (lambda e: header(e).write_bytes(b"\xef\xbb\xbf#vqrTXT0[]"), 6),    # anything before the magic
    (lambda e: replace_in_header(e, b"code{f4}", b"code{f8}"), 18),     # invalid text
    (lambda e: replace_in_header(e, b"file{rec}", b"file{other}"), 19),  # moved under another name
    (lambda e: replace_in_header(e, b"sampling{10s}", b"sampling{0s}"), 20),
])
def test_a_header_the_library_refuses(example, spoil, status):
    spoil(example)
    with pytest.raises(vqr.Error) as raised:
        vqr.open(example)
    error = raised.value
    assert isinstance(error, OSError)
    assert error.status == status
    assert error.path == str(example) + ".vqr"
    assert str(example) + ".vqr" in str(error)
    assert f"status {status}" in str(error)


def test_a_name_that_is_not_utf8(tmp_path):
    raw = os.fsencode(tmp_path) + b"/caf\xe9"
    for name in (raw, os.fsdecode(raw)):
        with pytest.raises(vqr.Error) as raised:
            vqr.open(name)
        assert raised.value.status == 3
        assert raised.value.path == os.fsdecode(raw + b".vqr")
        assert os.fsdecode(raw + b".vqr") in str(raised.value)
    with pytest.raises(vqr.Error) as raised:
        vqr.to_one_second(raw, tmp_path / "out")
    assert raised.value.path == os.fsdecode(raw + b".vqr")


@pytest.mark.parametrize("spoil, status", [
    (lambda e: e.with_suffix(".2").unlink(), 9),                        # missing sample file
    (lambda e: e.with_suffix(".2").write_bytes(b"\0" * 10), 12),        # shorter than its header says
])
def test_a_sample_file_the_library_cannot_read(example, spoil, status):
    spoil(example)
    with vqr.open(example) as f:
        np.testing.assert_array_equal(f.read(0)[:3], [21.37, 21.400000000000002, 21.45])
        for _ in range(2):  # the channel stays failed
            with pytest.raises(vqr.Error) as raised:
                f.read("pressure")
            assert raised.value.status == status
            assert raised.value.path == str(example) + ".2"
            assert str(example) + ".2" in str(raised.value)
        with pytest.raises(vqr.Error):
            f.to_pandas()
        f.read(2)  # the other channels still read


def test_a_txt_channel_read_as_numbers(example):
    replace_in_header(example, b"code{u2}", b"code{txt}")
    with vqr.open(example) as f:
        assert f.channels[0].code == "txt"
        assert f.problems == ["channel 1: its code txt has no stored form"]
        with pytest.raises(vqr.Error, match="txt") as raised:
            f.read(0)
        assert raised.value.status == 11
        with pytest.raises(vqr.Error):
            f.to_pandas()
        f.read(1)  # the other channels still read


def test_a_short_file_both_programs_refuse(example):
    """A short sample file whose stretch lies wholly before grid index 0 is never reached
    by a read of the grid, yet vqr2sec and vqrdump refuse it up front: vqr.open lists it
    and a read of that channel is refused as well, whatever its window."""
    replace_in_header(example, b" offset{0}\n length{5}", b" offset{-5}\n length{5}")
    sample_file = example.with_suffix(".3")
    sample_file.write_bytes(sample_file.read_bytes()[:8])
    reason = f"its sample file {sample_file} is shorter than its header says"

    dumped = subprocess.run([program("VQRDUMP"), str(example)], capture_output=True, text=True)
    assert dumped.returncode == 1
    assert dumped.stderr == f"vqrdump: {example}: channel 3: {reason}\n"
    converted = subprocess.run([program("VQR2SEC"), str(example), str(example) + "1s"],
                               capture_output=True, text=True)
    assert converted.returncode == 1
    assert converted.stderr == "Data reading error\n"

    with vqr.open(example) as f:
        assert f.problems == [f"channel 3: {reason}"]
        assert f.channels[2].problem == reason
        assert [c.problem for c in f.channels[:2]] == [None, None]
        for window in ({}, {"start": 0, "count": 1}):
            with pytest.raises(vqr.Error) as raised:
                f.read("wind speed", **window)
            assert raised.value.status == 12
            assert raised.value.path == str(sample_file)
            assert reason in str(raised.value)
        with pytest.raises(vqr.Error):
            f.to_pandas()
        assert len(f.read(0)) == 8  # the other channels still read
        assert f.to_pandas(channels=[0, 1]).shape == (8, 2)


def test_a_file_without_problems_lists_none(example):
    with vqr.open(example) as f:
        assert f.problems == []
        assert all(c.problem is None for c in f.channels)


def test_a_txt_channel_without_samples_reads_as_undefined(example):
    replace_in_header(example, b"code{u2}", b"code{txt}")
    replace_in_header(example, b" offset{0}\n length{8}", b" offset{0}\n length{0}")
    with vqr.open(example) as f:
        assert np.isnan(f.read(0)).all()


def test_a_wrong_type_of_name():
    for name in (None, 3, ["rec"]):
        with pytest.raises(TypeError):
            vqr.open(name)


@pytest.mark.parametrize("call", [
    lambda e, out: vqr.open(str(e) + "\0x"),
    lambda e, out: vqr.open(os.fsencode(e) + b"\0x"),
    lambda e, out: vqr.to_one_second(str(e) + "\0x", out),
    lambda e, out: vqr.to_one_second(e, str(out) + "\0x"),
])
def test_a_nul_character_in_a_name_is_value_error(example, call):
    """Not a file the library fails to open under the name cut at the NUL."""
    before = sorted(os.listdir(example.parent))
    with pytest.raises(ValueError, match="NUL"):
        call(example, example.parent / "out")
    assert sorted(os.listdir(example.parent)) == before


# Run in a child interpreter, whose open files it fills up to its limit first: the
# limit on open files is named as such, never blamed on the file.
OPEN_FILE_LIMIT = r"""
import os, resource, sys
import vqr
resource.setrlimit(resource.RLIMIT_NOFILE, (64, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
opened = vqr.open(sys.argv[1]) if sys.argv[2] == "read" else None
held = []
while True:
    try:
        held.append(os.open("/", os.O_PATH))
    except OSError:
        break
try:
    opened.read(0) if opened is not None else vqr.open(sys.argv[1])
except vqr.Error as error:
    message = str(error)
for fd in held:
    os.close(fd)
print(message)
"""


@pytest.mark.skipif(os.environ.get("VQR_ADDRESS_SANITIZER") == "1",
                    reason="a sanitizer's runtime needs descriptors of its own to check a call")
@pytest.mark.parametrize("step", ["open", "read"])
def test_too_many_open_files(example, step):
    done = subprocess.run([sys.executable, "-c", OPEN_FILE_LIMIT, str(example), step],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert ": too many open files (status " in done.stdout, done.stdout
