"""A power cut right after vqr.write and vqr.to_one_second return, replayed on an ext4 image.

The image is a file mounted through a loop device with commit=600, so that the writer reaches
it only through its own syncs; an older output is written there and synced, then replaced,
and the image is copied right after the call returns: the copy holds what reached the
"disk". Its journal replayed (e2fsck -fy) and checked clean (e2fsck -fn), mounted read-only,
it must hold the new output whole: every sample file read back as written, none short or
zero-filled. As root only; without root or a loop device the tests skip saying why, and
under CI=true that is a failure. (The C++ power-cut tests also copy the image while a writer
is paused before its syncs and renames.)
"""
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

import vqr
from conftest import EXAMPLE


def _tool(name):
    for directory in ("/usr/sbin", "/sbin", "/usr/bin", "/bin"):
        path = pathlib.Path(directory) / name
        if os.access(path, os.X_OK):
            return str(path)
    return None


def _missing():
    """Why no loop-mounted file system can be had here, or None."""
    if os.geteuid() != 0:
        return "not root: no file system can be mounted"
    for name in ("mkfs.ext4", "e2fsck", "mount", "umount"):
        if _tool(name) is None:
            return f"{name} is not installed"
    if not os.path.exists("/dev/loop-control"):
        return "no loop devices (/dev/loop-control)"
    return None


def _run(*command):
    return subprocess.run([_tool(command[0]), *command[1:]], capture_output=True, text=True)


@pytest.fixture
def disk(tmp_path):
    """The mount point of a fresh ext4 image on a loop device, and the image."""
    why = _missing()
    if why is not None:
        if os.environ.get("CI") == "true":
            pytest.fail(f"no loop file system: {why}")
        pytest.skip(f"no loop file system: {why}")
    image, mounted = tmp_path / "disk.img", tmp_path / "disk"
    mounted.mkdir()
    with open(image, "wb") as f:
        f.truncate(64 << 20)
    assert _run("mkfs.ext4", "-q", "-F", str(image)).returncode == 0
    result = _run("mount", "-o", "loop,commit=600", str(image), str(mounted))
    assert result.returncode == 0, result.stderr
    try:
        yield mounted, image
    finally:
        _run("umount", str(mounted))


def _replayed(image, tmp_path):
    """A copy of image as it is now, its journal replayed and checked, mounted read-only."""
    copy, mounted = tmp_path / "copy.img", tmp_path / "copy"
    mounted.mkdir()
    shutil.copyfile(image, copy)
    assert _run("e2fsck", "-fy", str(copy)).returncode <= 1  # 1: fixed (the journal replayed)
    checked = _run("e2fsck", "-fn", str(copy))
    assert checked.returncode == 0, checked.stdout
    result = _run("mount", "-o", "loop,ro,noload", str(copy), str(mounted))
    assert result.returncode == 0, result.stderr
    return mounted


def _contents(base):
    """The header's bytes, every channel's values, and each sample file's bytes."""
    with vqr.open(base) as f:
        values = [f.read(i) for i in range(len(f.channels))]
    header = pathlib.Path(str(base) + ".vqr").read_bytes()
    samples = sorted(p.name for p in base.parent.glob(base.name + ".[0-9]*"))
    return header, values, {name: (base.parent / name).read_bytes() for name in samples}


def _same(a, b):
    return a[0] == b[0] and a[2] == b[2] and all(
        np.array_equal(x, y, equal_nan=True) for x, y in zip(a[1], b[1]))


@pytest.mark.parametrize("writer", ["write", "to_one_second"])
def test_the_disk_after_the_call_holds_the_new_output(disk, tmp_path, writer):
    mounted, image = disk
    out = mounted / "out"
    old = [np.arange(4000, dtype=np.float64) * k for k in (1, 2, 3)]
    vqr.write(out, np.datetime64("2000-01-01"), 1.0, old)
    os.sync()
    if writer == "write":
        fresh = [np.sin(np.arange(300000, dtype=np.float64)) * k for k in (1, 2)]
        vqr.write(out, np.datetime64("2001-01-01"), 1.0, fresh, code="f4")
    else:
        vqr.to_one_second(EXAMPLE, out)
    expected = _contents(out)
    copy = _replayed(image, tmp_path)
    try:
        assert _same(_contents(copy / "out"), expected)
    finally:
        _run("umount", str(copy))
