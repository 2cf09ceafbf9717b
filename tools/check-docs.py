#!/usr/bin/env python3
"""Checks that the code the guides in docs/ show is the code their example programs run.

Every ```cpp and ```cmake block of docs/*.md follows a line `<!-- example: FILE NAME -->`, and must
equal, line for line after removing the common indentation, the region of docs/examples/FILE between
its two `// [NAME]` lines (`# [NAME]` in a CMake file). The example programs are test programs of
the build, so a guide cannot show code that no longer compiles or no longer does what the page says.

Exits 1 and lists the blocks that differ or name no region. The argument is the repository.
"""
import pathlib
import re
import sys
import textwrap

MARKER = re.compile(r"<!--\s*example:\s*(\S+)\s+(\S+)\s*-->")
# The checked languages, and how each one's source marks a region.
REGION_TAG = {"cpp": "// [{}]", "cmake": "# [{}]"}


def dedent(lines):
    return textwrap.dedent("\n".join(lines)).strip("\n").split("\n")


def region(source, name, language):
    tag = REGION_TAG[language].format(name)
    lines = source.read_text(encoding="utf-8").split("\n")
    marks = [i for i, line in enumerate(lines) if line.strip() == tag]
    if len(marks) != 2:
        return None
    return dedent(lines[marks[0] + 1:marks[1]])


def check(root):
    failures = []
    examples = root / "docs" / "examples"
    for page in sorted((root / "docs").glob("*.md")):
        lines = page.read_text(encoding="utf-8").split("\n")
        i = 0
        while i < len(lines):
            fence = lines[i].strip()
            language = fence[3:] if fence.startswith("```") else ""
            if language not in REGION_TAG:
                i += 1
                continue
            start = i
            end = next((j for j in range(i + 1, len(lines)) if lines[j].strip() == "```"), len(lines))
            block = dedent(lines[start + 1:end])
            where = f"{page.relative_to(root)}:{start + 1}"
            marker = MARKER.search(lines[start - 1]) if start > 0 else None
            if not marker:
                failures.append(f"{where}: a code block without an <!-- example: FILE NAME --> line")
            else:
                file, name = marker.groups()
                expected = region(examples / file, name, language) if (examples / file).is_file() else None
                if expected is None:
                    failures.append(f"{where}: docs/examples/{file} has no region [{name}] (two marker lines)")
                elif block != expected:
                    failures.append(f"{where}: differs from docs/examples/{file} [{name}]")
            i = end + 1
    return failures


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    failures = check(root)
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("docs: every code block matches its example")
    return 0


if __name__ == "__main__":
    sys.exit(main())
