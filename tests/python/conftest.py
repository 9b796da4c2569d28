"""Shared fixtures of the vqr module's tests: the tree, the programs of the build."""
import os
import pathlib
import shutil
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("VQR_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
EXAMPLE = SOURCE / "examples" / "rec"

# Under AddressSanitizer (preloaded into the interpreter; the build says so through
# VQR_ADDRESS_SANITIZER) an address-space limit fails the
# sanitizer's own mappings, and its shadow memory counts in the peak: tests of memory
# limits and of peak memory prove nothing there.
native_memory = pytest.mark.skipif(os.environ.get("VQR_ADDRESS_SANITIZER") == "1",
                                   reason="memory limits and peaks under AddressSanitizer")


def program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set (run the tests through ctest)")
    return path


@pytest.fixture
def vqrdump():
    """Runs vqrdump with arguments and returns its standard output."""
    path = program("VQRDUMP")

    def run(*args):
        done = subprocess.run([path, *map(str, args)], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done.stdout

    return run


@pytest.fixture
def example(tmp_path):
    """A copy of the shipped example, as tmp_path/rec."""
    for part in ("rec.vqr", "rec.1", "rec.2", "rec.3"):
        shutil.copy(SOURCE / "examples" / part, tmp_path / part)
    return tmp_path / "rec"
