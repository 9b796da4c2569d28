"""Writes the dist-info of the package vqr for the CMake build (build/python/, and from
there the Debian package python3-vqr) from pyproject.toml, the one place its metadata and
entry points are written, as pip writes them for `pip install .`:

    dist_info.py PYPROJECT VERSION DIRECTORY
"""
import sys
from pathlib import Path

try:
    import tomllib
except ModuleNotFoundError:  # Python before 3.11: Debian's python3-tomli
    import tomli as tomllib


def metadata(project, version):
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {version}",
             f"Summary: {project['description']}"]
    if "license" in project:
        lines.append(f"License: {project['license']['text']}")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    lines += [f"Requires-Dist: {requirement}" for requirement in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {requirement}; extra == "{extra}"'
                  for requirement in requirements]
    return "\n".join(lines) + "\n"


def entry_points(project):
    text = ""
    for group, entries in project.get("entry-points", {}).items():
        text += f"[{group}]\n" + "".join(f"{name} = {value}\n" for name, value in entries.items())
    return text


def main(pyproject, version, directory):
    project = tomllib.loads(Path(pyproject).read_text(encoding="utf-8"))["project"]
    files = {"METADATA": metadata(project, version), "entry_points.txt": entry_points(project),
             "top_level.txt": "vqr\n"}
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        path = directory / name
        if not path.exists() or path.read_text(encoding="utf-8") != text:
            path.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(*sys.argv[1:])
