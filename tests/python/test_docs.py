"""help(vqr) reads well: the module, its classes and every function carry a docstring."""
import importlib.metadata
import inspect
import os
import pydoc
import re

import vqr


def public(namespace):
    return [(name, value) for name, value in vars(namespace).items() if not name.startswith("_")]


def test_everything_public_is_described():
    assert vqr.__doc__ and "vqr.open" in vqr.__doc__
    missing = []
    for name, value in public(vqr):
        if not (getattr(value, "__doc__", None) or "").strip():
            missing.append(name)
        if inspect.isclass(value):
            missing += [f"{name}.{member}" for member, attribute in public(value)
                        if not (getattr(attribute, "__doc__", None) or "").strip()]
    assert missing == []
    assert issubclass(vqr.Error, OSError)


def test_help_names_every_function_and_its_arguments():
    text = pydoc.render_doc(vqr, renderer=pydoc.plaintext)
    for needle in ("open(name)", "read(self, channel, start=0, count=None", "times(self, start=0",
                   "to_pandas(self, channels=None, start=0, count=None)",
                   "write(name, start, sampling, arrays", "channel(channel)",
                   "channel(number=number)",
                   "to_one_second(input, output, threads=None)",
                   "class Channel", "class DataFile", "class Error"):
        assert needle in text, needle


def test_version_is_the_builds():
    # The CMake project's version, which the build gives the compiled module and the
    # distribution's metadata alike.
    source = os.path.join(os.environ["VQR_SOURCE_DIR"], "CMakeLists.txt")
    with open(source, encoding="utf-8") as cmake:
        project = re.search(r"project\(vqr2sec VERSION (\S+)", cmake.read()).group(1)
    assert vqr.__version__ == project
    assert vqr._vqr.__version__ == project
    assert importlib.metadata.version("vqr") == project
