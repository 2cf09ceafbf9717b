#!/usr/bin/env python3
"""Checks that modules, and the folders of the layered modules, depend on each other one way only.

Two kinds of rule, both on the #include "..." lines of the project's sources (tests included):
- module order: a module never includes a module above it (platform <- skin/engine <- skin/windows
  <- skin/controls);
- folder layers: every #include "<module>/<folder>/..." in a file of <module>/<from>/ must name
  <from> itself or a folder that <from> stands on (data/memory and skin/engine, see their READMEs).
Exits 1 and lists the offending lines otherwise.
"""
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".cpp", ".inc"}

# Modules from the bottom up: each may include those before it, never those after it.
MODULE_ORDER = ["platform", "skin/engine", "skin/windows", "skin/controls"]

# Per layered module, what each folder may include besides itself (see the module's README.md).
LAYERS = {
    "data/memory": {
        "utilities": set(),
        "sql": {"utilities"},
        "store": {"utilities"},
        "mapping": {"store", "utilities"},
        "memstore": {"store", "sql", "utilities"},
        "dataset": {"memstore", "store", "sql", "utilities"},
    },
    "skin/engine": {
        "utilities": set(),
        "pixels": {"utilities"},
        "packed": {"utilities"},
        "png": {"pixels", "packed", "utilities"},
        "copies": {"pixels", "utilities"},
        "filters": set(),
        "masks": {"description", "filters", "pixels", "utilities"},
        "description": {"png", "packed", "pixels", "utilities"},
        "ui": {"description", "copies", "filters", "masks", "png", "packed", "pixels", "utilities"},
        # The module's tests cover every folder.
        "tests": {"description", "copies", "filters", "masks", "png", "packed", "pixels", "ui", "utilities"},
    },
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def includes(path: pathlib.Path):
    """Yields (line number, included path) for each quoted include of a source."""
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1)


def sources(folder: pathlib.Path):
    return (p for p in sorted(folder.rglob("*")) if p.suffix in SOURCE_SUFFIXES)


def check_module_order(root: pathlib.Path, problems: list) -> None:
    for index, module in enumerate(MODULE_ORDER):
        above = MODULE_ORDER[index + 1:]
        folder = root / module
        if not folder.is_dir():
            continue
        # A module nested in a lower one's folder (none so far) would be checked by its own entry.
        for path in sources(folder):
            for number, included in includes(path):
                for upper in above:
                    if included.startswith(upper + "/"):
                        problems.append(f"{path}:{number}: {module}/ must not include {upper}/")


def check_layers(root: pathlib.Path, module: str, stands_on: dict, problems: list) -> None:
    base = root / module
    prefix = module + "/"
    folders = {p.name for p in base.iterdir() if p.is_dir()}
    for unknown in sorted(folders - stands_on.keys()):
        problems.append(f"{base / unknown}: folder missing from the layer table")
    for loose in sorted(p for p in base.iterdir() if p.is_file() and p.suffix in SOURCE_SUFFIXES):
        problems.append(f"{loose}: source outside the layer folders")
    for folder, allowed in stands_on.items():
        for path in sources(base / folder):
            for number, included in includes(path):
                if not included.startswith(prefix):
                    continue
                target = included[len(prefix):].split("/", 1)[0]
                if target != folder and target not in allowed:
                    problems.append(f"{path}:{number}: {module}/{folder}/ must not include {target}/")


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    problems = []
    check_module_order(root, problems)
    for module, stands_on in LAYERS.items():
        check_layers(root, module, stands_on, problems)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
