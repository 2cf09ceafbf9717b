#!/usr/bin/env python3
"""Checks that the in-memory data store's folders depend on each other one way only.

Every #include "data/memory/<folder>/..." in a file of data/memory/<from>/ (tests included) must name
<from> itself or a folder that <from> stands on. Exits 1 and lists the offending lines otherwise.
"""
import pathlib
import re
import sys

# What each folder may include besides itself (see data/memory/README.md).
STANDS_ON = {
    "utilities": set(),
    "sql": {"utilities"},
    "store": {"utilities"},
    "mapping": {"store", "utilities"},
    "memstore": {"store", "sql", "utilities"},
    "dataset": {"memstore", "store", "sql", "utilities"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"data/memory/([^/"]+)/')


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "data" / "memory"
    problems = []
    folders = {p.name for p in root.iterdir() if p.is_dir()}
    for unknown in sorted(folders - STANDS_ON.keys()):
        problems.append(f"{root / unknown}: folder missing from the layer table")
    for folder, allowed in STANDS_ON.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in {".h", ".cpp", ".inc"}:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if match and match.group(1) != folder and match.group(1) not in allowed:
                    problems.append(f"{path}:{number}: {folder}/ must not include {match.group(1)}/")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
