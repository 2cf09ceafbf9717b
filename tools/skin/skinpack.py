#!/usr/bin/env python3
"""Packs a skin folder into a packed skin file (.asz) and lists one.

    skinpack.py pack <folder> <out.asz>   every file of the folder, the description first
    skinpack.py list <file.asz>           the entries with their sizes; checks the container

Layout (integers 32-bit signed little-endian): b"ASzf", the entry count, then per entry the name
length, the name (code page 949 text, no path), the unpacked size and one zlib stream (RFC 1950)
that inflates to exactly that size. The description is the entry named "Options.dat" in any
letter case; every other entry is an image. The limits are the reader's.
"""

import pathlib
import struct
import sys
import zlib

MAGIC = b"ASzf"
DESCRIPTION = "OPTIONS.DAT"
MAX_NAME_LENGTH = 1024
MAX_ENTRY_SIZE = 64 * 1024 * 1024
CODE_PAGE = "cp949"


class SkinPackError(Exception):
    pass


def pack_entries(entries):
    """The container of (name, bytes) pairs, in the order given."""
    out = bytearray(MAGIC + struct.pack("<i", len(entries)))
    for name, data in entries:
        encoded = name.encode(CODE_PAGE)
        if not 1 <= len(encoded) <= MAX_NAME_LENGTH:
            raise SkinPackError(f"{name}: the name must be 1 to {MAX_NAME_LENGTH} bytes long")
        if not 1 <= len(data) <= MAX_ENTRY_SIZE:
            raise SkinPackError(f"{name}: an entry holds 1 to {MAX_ENTRY_SIZE} bytes, not {len(data)}")
        out += struct.pack("<i", len(encoded)) + encoded + struct.pack("<i", len(data))
        out += zlib.compress(data, 9)
    return bytes(out)


def folder_entries(folder):
    """The files of a skin folder: the description first, then the images by name."""
    files = sorted((p for p in pathlib.Path(folder).iterdir() if p.is_file()), key=lambda p: p.name)
    descriptions = [p for p in files if p.name.upper() == DESCRIPTION]
    if len(descriptions) != 1:
        raise SkinPackError(f"{folder}: a skin folder holds exactly one Options.dat")
    ordered = descriptions + [p for p in files if p not in descriptions]
    return [(p.name, p.read_bytes()) for p in ordered]


def read_entries(container):
    """The (name, bytes, packed length) triples of a container and the count of bytes after the
    last entry (which readers ignore); raises SkinPackError when the container is damaged."""
    if container[:4] != MAGIC:
        raise SkinPackError("not a packed skin file (no ASzf at the start)")
    at = 4

    def int32():
        nonlocal at
        if at + 4 > len(container):
            raise SkinPackError(f"the data ends at byte {at}, inside an entry header")
        (value,) = struct.unpack_from("<i", container, at)
        at += 4
        return value

    count = int32()
    if count < 0:
        raise SkinPackError(f"the entry count is {count}")
    entries = []
    for index in range(count):
        length = int32()
        if not 1 <= length <= min(MAX_NAME_LENGTH, len(container) - at):
            raise SkinPackError(f"entry {index} has a name length of {length}")
        name = container[at:at + length].decode(CODE_PAGE, errors="replace")
        at += length
        size = int32()
        if not 1 <= size <= MAX_ENTRY_SIZE:
            raise SkinPackError(f"entry {name} has an unpacked size of {size}")
        inflater = zlib.decompressobj()
        try:
            data = inflater.decompress(container[at:], size + 1)
        except zlib.error as error:
            raise SkinPackError(f"entry {name}: {error}") from None
        if len(data) != size or not inflater.eof:
            raise SkinPackError(f"entry {name} does not inflate to exactly {size} bytes")
        packed = len(container) - at - len(inflater.unused_data)
        at += packed
        entries.append((name, data, packed))
    return entries, len(container) - at


def main(argv):
    if len(argv) == 4 and argv[1] == "pack":
        pathlib.Path(argv[3]).write_bytes(pack_entries(folder_entries(argv[2])))
    elif len(argv) == 3 and argv[1] == "list":
        entries, trailing = read_entries(pathlib.Path(argv[2]).read_bytes())
        print(f"{len(entries)} entries (unpacked and packed bytes, name)")
        for name, data, packed in entries:
            print(f"{len(data):10} {packed:10}  {name}")
        if trailing:
            print(f"{trailing} bytes after the last entry (ignored)")
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (SkinPackError, OSError) as error:
        print(f"skinpack: {error}", file=sys.stderr)
        sys.exit(1)
