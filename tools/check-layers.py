#!/usr/bin/env python3
"""Checks that the data modules and their folders depend on each other one way only.

- Modules: a file of data/<module>/ includes only its own module and the modules before it in
  MODULES (memory <- crypto <- access <- postgresql).
- Folders: a file of data/<module>/<from>/ (its tests included) includes only <from> itself and the
  folders <from> stands on (FOLDERS, closed over: standing on a folder means standing on what it
  stands on). A module's own tests/ folder stands on all of its folders. Every folder of a module
  with a table must be in it, and no source lies beside the folders.
- Tests: only a tests/ folder includes from a tests/ folder.
- Files: no header includes itself again through other headers (no include circle).

Exits 1 and lists the offending lines otherwise. Run from anywhere: the argument is the repository.
"""
import pathlib
import re
import sys

MODULES = ["memory", "crypto", "access", "postgresql"]

# What each folder stands on directly (see the README.md of each module).
FOLDERS = {
    "memory": {
        "utilities": set(),
        "sql": {"utilities"},
        "store": {"utilities"},
        "mapping": {"store"},
        "memstore": {"store", "sql"},
        "dataset": {"memstore"},
    },
    "access": {
        "common": set(),
        "transport": set(),
        "sql": set(),
        "monitor": {"transport", "sql"},
        "network": {"common"},
        "module": {"network", "sql"},
        "server": {"common", "transport", "sql", "monitor"},
        "distributed": {"server"},
        "components": {"server", "distributed", "module"},
        "processors": {"components"},
        "provider": {"processors"},
        "universal": {"provider"},
    },
    "postgresql": {
        "protocol": set(),
        "types": set(),
        "values": set(),
        "sql": set(),
        "server": {"protocol", "types", "values", "sql"},
        "dataset": {"server"},
        "universal": {"dataset"},
    },
}

SOURCES = {".h", ".cpp", ".inc", ".c"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(data/[^"]+)"')


def closure(table):
    """Each folder with everything it stands on, directly or through another folder."""
    result = {}

    def reach(folder, seen):
        for below in table[folder]:
            if below not in seen:
                seen.add(below)
                reach(below, seen)
        return seen

    for folder in table:
        result[folder] = reach(folder, set())
    return result


def place(relative):
    """(module, folder or None, in a tests folder) of a path relative to data/."""
    parts = relative.parts
    module = parts[0]
    folder = parts[1] if len(parts) > 2 else None
    return module, folder, "tests" in parts[1:-1]


def check_includes(data, problems):
    headers = {}
    stands_on = {module: closure(table) for module, table in FOLDERS.items()}
    for path in sorted(data.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        relative = path.relative_to(data)
        module, folder, in_tests = place(relative)
        if module not in MODULES:
            problems.append(f"{path}: module missing from the module order")
            continue
        if module in FOLDERS and folder is None:
            problems.append(f"{path}: lies beside the folders of data/{module}/")
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = pathlib.PurePosixPath(match.group(1)).relative_to("data")
            if path.suffix == ".h":
                headers.setdefault(relative, []).append((number, target))
            where = f"{path}:{number}"
            to_module, to_folder, to_tests = place(target)
            if to_module not in MODULES:
                problems.append(f"{where}: includes unknown module {to_module}/")
                continue
            if MODULES.index(to_module) > MODULES.index(module):
                problems.append(f"{where}: data/{module}/ must not include data/{to_module}/")
                continue
            if to_tests and not in_tests:
                problems.append(f"{where}: only tests include from tests/")
                continue
            if to_module != module or module not in FOLDERS or folder == to_folder:
                continue
            if folder == "tests":
                continue
            if to_folder == "tests" or to_folder not in stands_on[module].get(folder, set()):
                problems.append(f"{where}: {module}/{folder}/ must not include {to_folder}/")
    return headers


def check_folders(data, problems):
    for module, table in FOLDERS.items():
        root = data / module
        folders = {p.name for p in root.iterdir() if p.is_dir()} - {"tests"}
        for unknown in sorted(folders - table.keys()):
            problems.append(f"{root / unknown}: folder missing from the layer table")
        for missing in sorted(table.keys() - folders):
            problems.append(f"{root / missing}: folder of the layer table does not exist")


def check_circles(data, headers, problems):
    """Depth-first walk of the header graph; a header met again on the current path closes a circle."""
    state = {}

    def walk(header, path):
        state[header] = "open"
        path.append(header)
        for number, target in headers.get(header, []):
            if state.get(target) == "open":
                circle = path[path.index(target):] + [target]
                problems.append(f"{data / header}:{number}: include circle: " + " -> ".join(map(str, circle)))
            elif target not in state:
                walk(target, path)
        path.pop()
        state[header] = "done"

    for header in sorted(headers):
        if header not in state:
            walk(header, [])


def main() -> int:
    data = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "data"
    problems = []
    check_folders(data, problems)
    headers = check_includes(data, problems)
    check_circles(data, headers, problems)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
