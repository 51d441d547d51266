#!/usr/bin/env python3
"""Writes hostile packages and pictures that flood the carving engines, to measure what they cost
on disk, in time and in memory.

usage: make_flood_inputs.py FOLDER KIND MEGABYTES

KIND is one of
  deep        local headers only, each named 128 folders deep (a name of about 260 bytes)
  deep20      local headers only, each named 20 folders deep (about 120 bytes)
  tiny        1-byte stored entries, one behind the other
  entries     65,535 small stored entries with distinct names (MEGABYTES is ignored)
  signatures  nothing but local-header signatures, "PK\\3\\4" repeated
  tiff        nothing but TIFF signatures, "II*\\0" repeated
The file is written to FOLDER/KIND-MEGABYTES.docx (".doc" for tiff).
"""

import os
import struct
import sys


def local_header(name, data=b"", method=0):
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, 0,
                       len(data), len(data), len(name), 0) + name + data


def deep_name(depth, folder_bytes, serial):
    """A name `depth` folders deep; the serial heads it, so no two entries share a folder."""
    folder = b"d" * folder_bytes
    return b"/".join([b"%x" % serial] + [folder] * (depth - 1) + [b"f"])


def flood(kind, size):
    out = bytearray()
    serial = 0
    if kind == "signatures":
        return (b"PK\x03\x04" * (size // 4 + 1))[:size]
    if kind == "tiff":
        return (b"II*\x00" * (size // 4 + 1))[:size]
    if kind == "entries":
        for serial in range(65535):
            out += local_header(b"e/%05d.xml" % serial, b"x" * 64)
        return bytes(out)
    while len(out) < size:
        if kind == "deep":
            out += local_header(deep_name(128, 1, serial))
        elif kind == "deep20":
            out += local_header(deep_name(20, 5, serial))
        elif kind == "tiny":
            out += local_header(b"t/%x" % serial, b"z")
        else:
            raise SystemExit("unknown kind " + kind)
        serial += 1
    return bytes(out[:size])


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    folder, kind, megabytes = sys.argv[1], sys.argv[2], float(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    extension = ".doc" if kind == "tiff" else ".docx"
    path = os.path.join(folder, "%s-%g%s" % (kind, megabytes, extension))
    with open(path, "wb") as file:
        file.write(flood(kind, int(megabytes * (1 << 20))))
    print(path)


if __name__ == "__main__":
    main()
