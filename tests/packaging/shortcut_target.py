#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk) starts: its target on the first line, the folder it
starts the target in on the second (the Shell Link format, MS-SHLLINK)."""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, IS_UNICODE = 0x1, 0x2, 0x80
# The strings that follow the link info, in the order the format keeps them, by their flag.
STRING_FLAGS = {0x4: "name", 0x8: "relative path", 0x10: "working folder", 0x20: "arguments",
                0x40: "icon"}


def read_shortcut(data):
    flags, = struct.unpack_from("<I", data, 0x14)
    pos = 0x4C
    if flags & HAS_ID_LIST:
        size, = struct.unpack_from("<H", data, pos)
        pos += 2 + size
    target = None
    if flags & HAS_LINK_INFO:
        size, header_size, _, _, base = struct.unpack_from("<IIIII", data, pos)
        if header_size >= 0x24:
            unicode_base, = struct.unpack_from("<I", data, pos + 0x1C)
            start = end = pos + unicode_base
            while data[end:end + 2] != b"\0\0":
                end += 2
            target = data[start:end].decode("utf-16-le")
        else:
            end = data.index(b"\0", pos + base)
            # The system's ANSI code page; Western Windows' is 1252.
            target = data[pos + base:end].decode("cp1252")
        pos += size
    strings = {}
    for flag, name in STRING_FLAGS.items():
        if flags & flag:
            count, = struct.unpack_from("<H", data, pos)
            pos += 2
            width = 2 if flags & IS_UNICODE else 1
            raw = data[pos:pos + width * count]
            pos += width * count
            strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
    return target, strings.get("working folder", "")


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as shortcut:
        target, folder = read_shortcut(shortcut.read())
    if not target:
        sys.exit(f"{sys.argv[1]} names no target")
    print(target)
    print(folder)
