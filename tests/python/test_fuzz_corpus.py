"""Every header of the fuzz corpus, laid out as its fuzzer lays it out, opened and read
through the module: a vqr.Error or data, never a crash; and some of them read data."""
import re

import numpy as np
import pytest

import vqr
from conftest import SOURCE

# The scratch sample files every fuzz target offers a header (fuzz/fuzz_scratch.cpp).
SCRATCH = {
    "rec.1": bytes([0x00, 0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0x01, 0x80,
                    0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80]),
    "rec.2": bytes([0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x12]),
    "rec.3": bytes([0x00, 0x00, 0x80, 0x3F, 0x99, 0x76, 0x16, 0x7F, 0x00, 0x00, 0xC0, 0x7F, 0x00,
                    0x00, 0x80, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0x99, 0x76, 0x96, 0x7E, 0x00, 0x00,
                    0x00, 0x80, 0x00, 0x00, 0x20, 0x40, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x00,
                    0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                    0x0C, 0x0D, 0x0E, 0x0F, 0xE6, 0xB1, 0xE1, 0x7E, 0xE5, 0xB1, 0xE1, 0x7E]),
    "rec.4": b"",
}
CORPUS = sorted(p for target in ("header", "convert") for p in (SOURCE / "fuzz" / "corpus" / target).iterdir())
# Reads stay small whatever length a header states, as the fuzzers' do.
MOST = 4096


def lay_out(directory, header):
    """The header named after its [info] "file" key, beside the scratch sample files."""
    for name, data in SCRATCH.items():
        (directory / name).write_bytes(data)
    (directory / "d").mkdir()
    info = re.search(rb"\[info\](.*?)(\[|$)", header, re.S | re.I)
    key = re.search(rb"(?:^|\s|\})file\{([^}]*)\}", info.group(1)) if info else None
    name = key.group(1).decode("latin-1") if key and key.group(1) else "rec"
    path = directory / name
    path.with_name(name + ".vqr").write_bytes(header)
    return path


def read_everything(f):
    """Reads a bounded window of every channel at the grid's start and at its stored
    stretch, and the instants; returns whether any read gave numbers."""
    got_data = False
    f.times(count=min(f.length, MOST))
    for c in f.channels:
        windows = {0}
        if 0 <= c.offset <= f.length:
            windows.add(c.offset)
        for start in windows:
            try:
                values = f.read(c.index, start=start, count=min(f.length - start, MOST))
            except vqr.Error as e:
                assert e.status > 0 and e.path
                continue
            except ValueError:
                assert c.code == "txt"
                continue
            assert values.dtype == np.float64
            got_data = got_data or bool(np.isfinite(values).any())
    return got_data


def test_the_corpus_is_there():
    assert len(CORPUS) > 10


@pytest.mark.parametrize("corpus_file", CORPUS, ids=lambda p: f"{p.parent.name}/{p.name}")
def test_a_corpus_file_opens_or_raises(tmp_path, corpus_file):
    path = lay_out(tmp_path, corpus_file.read_bytes())
    try:
        f = vqr.open(path)
    except vqr.Error as e:
        assert e.status > 0
        assert str(path) in str(e)
        return
    with f:
        read_everything(f)
        if f.length and f.channels:
            try:
                f.to_pandas() if f.length <= MOST else None
            except (vqr.Error, ValueError):
                pass


def test_some_corpus_files_read_data(tmp_path):
    readable = 0
    for i, corpus_file in enumerate(CORPUS):
        directory = tmp_path / str(i)
        directory.mkdir()
        try:
            with vqr.open(lay_out(directory, corpus_file.read_bytes())) as f:
                readable += read_everything(f)
        except vqr.Error:
            pass
    assert readable >= 5
