"""Every `$` example of the README and of the manual pages, run and compared with its text.

An example is a line "$ COMMAND" (continued by a trailing backslash) in an indented block of
README.md or in a .EX block of man/*.[15], followed by the output the program prints (standard
output and standard error as a terminal shows them, in the order printed). Each document's
examples run in order in one scratch directory of their own, which holds a copy of examples/,
the recordings that its prose describes (SETUPS), and build/DIR/PROGRAM for every program of
this build under each directory that a document may name; the programs are on PATH too. A
line "..." in an expected output stands for any lines. An example that is not run is listed
with the reason (SKIPS); so is every .EX block that shows no `$` command.

Arguments: SOURCE_DIR NAME=PATH... (vqrdump=build/vqrdump/vqrdump, ...). To update after a
change of a program: run it (ctest -R docs_examples --output-on-failure), read the
differences it prints, and bring the document to what the program prints.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

# Directories of the build that documents name programs under: build/tool/vqr2sec (the
# programs' own directories) or build/bin/vqr2sec.
BUILD_DIRS = ["bin", "tool", "vqrdump", "vqrcp", "vqrcat", "vqredit"]

# Commands not run, by a pattern of the command, and why.
SKIPS = [
    (r"^rsvg-convert ", "needs rsvg-convert, a converter outside the project"),
    (r"^vqrdump (long|data/2024-01-)", "the recordings it names are not ones the examples describe"),
]


def header(info, channels):
    """A header text: [info] keys, then one [channel] section per dict of keys."""
    text = "#vqrTXT0\n[info]\n" + "".join(f" {k}{{{v}}}\n" for k, v in info)
    for keys in channels:
        text += "[channel]\n" + "".join(f" {k}{{{v}}}\n" for k, v in keys)
    return text + "[]\n"


def write_data_in(scratch):
    """data/in, as the manuals describe it: X (u2, scale 0.5: 12.5, 13, undefined) over
    indices 0 to 2 and T (f4: 21.75, -3.5) over 1 and 2, every 10 s from 1 January 2000."""
    os.makedirs(os.path.join(scratch, "data"), exist_ok=True)
    text = header(
        [("date", "01.01.2000 00:00:00"), ("sampling", "10s"), ("length", 3),
         ("channels", 2), ("site", "Hill top"), ("latitude", "52.5N"),
         ("longitude", "13.4E"), ("height", "34"), ("comment*", "two channels"),
         ("file", "in")],
        [[("offset", 0), ("length", 3), ("channel", 1), ("name", "X"), ("unit", "nT"),
          ("scale", "0.5"), ("code", "u2"), ("file", "in.1")],
         [("offset", 1), ("length", 2), ("channel", 2), ("name", "T"), ("unit", "degC"),
          ("code", "f4"), ("file", "in.2")]])
    with open(os.path.join(scratch, "data", "in.vqr"), "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join(scratch, "data", "in.1"), "wb") as f:
        f.write(struct.pack("<3H", 32767 + 25, 32767 + 26, 0xFFFF))
    with open(os.path.join(scratch, "data", "in.2"), "wb") as f:
        f.write(struct.pack("<2f", 21.75, -3.5))


def write_copy_without_rec2(scratch):
    """copy/rec: the example recording without its rec.2, as the README describes it."""
    os.makedirs(os.path.join(scratch, "copy"))
    for part in ("rec.vqr", "rec.1", "rec.3"):
        shutil.copy(os.path.join(scratch, "examples", part), os.path.join(scratch, "copy", part))


def write_format_example(scratch, blocks):
    """rec of vqr(5): its header as the page shows it and the sample bytes `od` shows."""
    with open(os.path.join(scratch, "rec.vqr"), "w", encoding="utf-8") as f:
        f.write("\n".join(blocks[0]) + "\n")
    with open(os.path.join(scratch, "rec.1"), "wb") as f:
        f.write(bytes([0x58, 0x88, 0x5B, 0x88, 0x60, 0x88]))


# What each document's prose describes before its examples.
SETUPS = {
    "README.md": lambda scratch, blocks: write_copy_without_rec2(scratch),
    "man/vqrdump.1": lambda scratch, blocks: write_data_in(scratch),
    "man/vqr2sec.1": lambda scratch, blocks: write_data_in(scratch),
    "man/vqr.5": write_format_example,
}


def roff_text(line):
    """A line of a .EX block as the reader sees it."""
    line = re.sub(r"\\f[BIRP]", "", line)
    for code, text in ((r"\-", "-"), (r"\(de", "\u00b0"), (r"\(ti", "~"), (r"\(mu", "\u00d7"),
                       (r"\e", "\\"), (r"\&", "")):
        line = line.replace(code, text)
    return line


def readme_blocks(text):
    """The indented blocks of a Markdown text, as lists of lines without the indent."""
    blocks, block = [], None
    for line in text.split("\n"):
        if line.startswith("    ") and (block is not None or line.strip()):
            block = block if block is not None else []
            block.append(line[4:])
        elif not line.strip() and block is not None:
            block.append("")
        else:
            if block:
                blocks.append(block)
            block = None
    if block:
        blocks.append(block)
    return [trim(b) for b in blocks]


def man_blocks(text):
    blocks, block = [], None
    for line in text.split("\n"):
        if line.startswith(".EX"):
            block = []
        elif line.startswith(".EE"):
            blocks.append(block)
            block = None
        elif block is not None:
            block.append(roff_text(line))
    return blocks


def trim(block):
    while block and not block[-1].strip():
        block.pop()
    return block


def examples_of(block):
    """(command, expected output lines) for each `$` line of a block."""
    found, i = [], 0
    while i < len(block):
        if not block[i].startswith("$ "):
            i += 1
            continue
        command = block[i][2:]
        while command.endswith("\\") and i + 1 < len(block):  # the shell joins the lines
            i += 1
            command += "\n" + block[i]
        i += 1
        output = []
        while i < len(block) and not block[i].startswith("$ "):
            output.append(block[i])
            i += 1
        found.append((command, trim(output)))
    return found


def matches(expected, actual):
    """Whether the lines match, a line "..." standing for any lines."""
    if not expected:
        return not actual
    if expected[0].strip() == "...":
        return any(matches(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and matches(expected[1:], actual[1:])


def run_document(source, name, programs, report):
    path = os.path.join(source, name)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    blocks = readme_blocks(text) if name.endswith(".md") else man_blocks(text)
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copytree(os.path.join(source, "examples"), os.path.join(scratch, "examples"))
        bin_dir = os.path.join(scratch, ".programs")
        os.makedirs(bin_dir)
        for program, target in programs.items():
            os.symlink(target, os.path.join(bin_dir, program))
            for d in BUILD_DIRS:
                os.makedirs(os.path.join(scratch, "build", d), exist_ok=True)
                link = os.path.join(scratch, "build", d, program)
                if not os.path.lexists(link):
                    os.symlink(target, link)
        if name in SETUPS:
            SETUPS[name](scratch, blocks)
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""),
                   LC_ALL="C.UTF-8")
        for number, block in enumerate(blocks, 1):
            found = examples_of(block)
            if not found:
                report.append(f"not run: {name}, block {number}: no $ command "
                              f"({block[0].strip() if block else 'empty'!r} ...)")
                continue
            for command, expected in found:
                shown = command.replace("\n", " ")
                short = re.sub(r"^(\./)?build/[a-z]+/", "", command)
                reason = next((why for pattern, why in SKIPS if re.search(pattern, short)), None)
                if reason:
                    report.append(f"not run: {name}: $ {shown}: {reason}")
                    continue
                done = subprocess.run(["bash", "-c", command], cwd=scratch, env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      stdin=subprocess.DEVNULL, text=True, check=False)
                actual = trim(done.stdout.split("\n"))
                if matches(expected, actual):
                    report.append(f"ok: {name}: $ {shown}")
                    continue
                failures += 1
                report.append(f"FAIL: {name}: $ {shown}\n  expected:\n" +
                              "".join(f"    {line}\n" for line in expected) + "  printed:\n" +
                              "".join(f"    {line}\n" for line in actual))
    return failures


def main():
    source = sys.argv[1]
    programs = dict(arg.split("=", 1) for arg in sys.argv[2:])
    documents = ["README.md"] + sorted(
        os.path.join("man", n) for n in os.listdir(os.path.join(source, "man"))
        if re.search(r"\.[15]$", n))
    report = []
    failures = sum(run_document(source, d, programs, report) for d in documents)
    print("\n".join(report))
    print(f"{failures} of the examples differ from what the programs print")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
