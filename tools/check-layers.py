#!/usr/bin/env python3
"""Checks that the modules and their folders depend on each other one way only.

- Modules: a file of a module includes only its own module and the modules before it in MODULES
  (platform <- platform/ui <- platform/internet <- data/memory <- data/crypto <- data/access <-
  data/postgresql, then skin/engine <- skin/windows <- skin/controls).
- Folders: a file of <module>/<from>/ includes only <from> itself and the folders <from> stands on
  (FOLDERS, closed over: standing on a folder means standing on what it stands on). A module's own
  tests/ folder, and a folder's own tests/, stand on all of its folders. Every folder of a module
  with a table must be in it, and no source lies beside the folders.
- Tests: only a tests/ folder includes from a tests/ folder.
- Files: no header of a layered module includes itself again through other headers (no circle).

Exits 1 and lists the offending lines otherwise. Run from anywhere: the argument is the repository.
"""
import pathlib
import re
import sys

MODULES = ["platform", "platform/ui", "platform/internet", "data/memory", "data/crypto", "data/access", "data/postgresql",
           "skin/engine", "skin/windows", "skin/controls"]

# What each folder stands on directly (see the README.md of each module).
FOLDERS = {
    "platform": {
        "core": set(),
        "numbers": {"core"},
        "text": {"numbers"},
        "classes": {"text"},
        "values": {"text"},
        "system": {"classes", "values"},
        "graphics": {"system"},
        "dataset": {"system"},
    },
    "data/memory": {
        "utilities": set(),
        "sql": {"utilities"},
        "store": {"utilities"},
        "mapping": {"store"},
        "memstore": {"store", "sql"},
        "dataset": {"memstore"},
    },
    "data/access": {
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
    "data/postgresql": {
        "protocol": set(),
        "types": set(),
        "values": set(),
        "sql": set(),
        "server": {"protocol", "types", "values", "sql"},
        "dataset": {"server"},
        "universal": {"dataset"},
    },
    "skin/engine": {
        "utilities": set(),
        "pixels": {"utilities"},
        "packed": {"utilities"},
        "png": {"pixels", "packed"},
        "copies": {"pixels"},
        "filters": set(),
        "masks": {"description", "filters", "copies"},
        "description": {"png", "packed", "pixels"},
        "ui": {"description", "copies", "masks"},
        "commands": {"pixels"},
        "sections": {"commands", "masks", "description"},
        "messaging": {"commands", "ui"},
        "manager": {"description", "library", "messaging"},
        "commondata": {"messaging", "sections", "ui", "manager", "glow", "controltree", "library"},
        "library": {"pixels"},
        "effects": {"pixels"},
        "glow": {"ui", "effects", "library"},
        "controltree": {"messaging", "ui"},
        "output": {"commondata", "controltree", "effects", "library"},
        "labels": {"output"},
        "startup": {"output", "library"},
        "timers": set(),
        "animation": {"library", "pixels", "timers", "ui"},
    },
    "skin/windows": {
        "frame": set(),
        "sysmenu": set(),
        "titles": set(),
        "composition": {"frame"},
        "provider": {"composition", "sysmenu", "titles", "nonclient"},
        "animation": {"provider", "composition", "motion"},
        "motion": set(),
        "titlebar": {"frame", "sysmenu"},
        "painting": {"titlebar", "frame"},
        "nonclient": {"painting"},
        "borders": {"titlebar"},
        "borderwindow": {"borders", "composition"},
        "menus": set(),
        "adapter": {"provider"},
        "mdi": {"provider", "adapter"},
        "formskinning": {"provider", "borderwindow", "animation", "adapter", "menus", "mdi"},
        "dialogs": {"adapter"},
    },
    "skin/controls": {
        "hooking": set(),
        "base": {"hooking"},
        "buttons": {"base"},
        "toolbars": {"base"},
        "panels": {"base"},
        "speedbuttons": {"base"},
        "tabs": {"base", "commoncontrols"},
        "bars": {"base"},
        "commoncontrols": {"base"},
        "statics": {"base", "commoncontrols"},
        "scrolling": {"base"},
        "edits": {"scrolling"},
        "frames": {"scrolling"},
        "menus": {"scrolling"},
        "mdi": {"edits"},
        "lists": {"base", "scrolling", "edits"},
        "dialogwindow": {"scrolling"},
        "dialogs": {"buttons", "statics", "commoncontrols", "toolbars", "panels", "tabs", "edits", "lists", "dialogwindow"},
        "registration": {"bars", "buttons", "commoncontrols", "dialogs", "edits", "frames", "lists", "mdi", "menus",
                         "panels", "speedbuttons", "tabs"},
    },
}

SOURCES = {".h", ".cpp", ".inc", ".c"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def closure(table):
    """Each folder with everything it stands on, directly or through another folder."""
    def reach(folder, seen):
        for below in table[folder]:
            if below not in seen:
                seen.add(below)
                reach(below, seen)
        return seen

    return {folder: reach(folder, set()) for folder in table}


def place(relative):
    """(module, folder or None, in a tests folder) of a repository-relative path, or None."""
    text = relative.as_posix()
    for module in sorted(MODULES, key=len, reverse=True):
        if text.startswith(module + "/"):
            rest = pathlib.PurePosixPath(text[len(module) + 1:]).parts
            folder = rest[0] if len(rest) > 1 else None
            return module, folder, "tests" in rest[:-1]
    return None


def check_includes(root, problems):
    headers = {}
    stands_on = {module: closure(table) for module, table in FOLDERS.items()}
    for module in MODULES:
        if not (root / module).is_dir():
            continue
        for path in sorted((root / module).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            relative = path.relative_to(root)
            where_from = place(relative)
            if where_from is None or where_from[0] != module:
                continue  # a nested module's file, checked under its own entry
            _, folder, in_tests = where_from
            if module in FOLDERS and folder is None:
                problems.append(f"{path}: lies beside the folders of {module}/")
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = pathlib.PurePosixPath(match.group(1))
                to = place(target)
                if to is None:
                    continue  # a header of the system or of a module outside the order
                if path.suffix == ".h" and module in FOLDERS:
                    headers.setdefault(relative, []).append((number, target))
                where = f"{path}:{number}"
                to_module, to_folder, to_tests = to
                if MODULES.index(to_module) > MODULES.index(module):
                    problems.append(f"{where}: {module}/ must not include {to_module}/")
                    continue
                if to_tests and not in_tests:
                    problems.append(f"{where}: only tests include from tests/")
                    continue
                if to_module != module or module not in FOLDERS or folder == to_folder:
                    continue
                if folder == "tests" or in_tests:
                    continue  # tests, the module's own and a folder's, stand on every folder
                if to_folder == "tests" or to_folder not in stands_on[module].get(folder, set()):
                    problems.append(f"{where}: {module}/{folder}/ must not include {to_folder}/")
    return headers


def check_folders(root, problems):
    for module, table in FOLDERS.items():
        base = root / module
        nested = {module_name[len(module) + 1:] for module_name in MODULES if module_name.startswith(module + "/")}
        folders = {p.name for p in base.iterdir() if p.is_dir()} - {"tests"} - nested
        for unknown in sorted(folders - table.keys()):
            problems.append(f"{base / unknown}: folder missing from the layer table")
        for missing in sorted(table.keys() - folders):
            problems.append(f"{base / missing}: folder of the layer table does not exist")


def check_circles(root, headers, problems):
    """Depth-first walk of the header graph; a header met again on the current path closes a circle."""
    state = {}

    def walk(header, path):
        state[header] = "open"
        path.append(header)
        for number, target in headers.get(header, []):
            if state.get(target) == "open":
                circle = path[path.index(target):] + [target]
                problems.append(f"{root / header}:{number}: include circle: " + " -> ".join(map(str, circle)))
            elif target not in state:
                walk(target, path)
        path.pop()
        state[header] = "done"

    for header in sorted(headers):
        if header not in state:
            walk(header, [])


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    problems = []
    check_folders(root, problems)
    headers = check_includes(root, problems)
    check_circles(root, headers, problems)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
