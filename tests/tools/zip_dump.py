#!/usr/bin/env python3
"""Reads a zip package with Python's zipfile, a reader independent of the program's own.

Usage: zip_dump.py FILE OUTDIR

Exits non-zero when the package cannot be opened, when an entry's local header disagrees with its
central record, or when an entry's data does not inflate to its recorded size and CRC-32.
Otherwise prints the archive comment's length on the first line, then one line per entry in
central-directory order, fields separated by tabs:

  name (raw bytes, hex), method, uncompressed size, compressed size, CRC-32, version made by,
  version needed, flags, external attributes, DOS date, DOS time, central extra (hex),
  local extra (hex), local CRC-32, local compressed size, local uncompressed size,
  and the name of the file in OUTDIR that holds the entry's bytes.
"""

import os
import struct
import sys
import zipfile


def _raw_name(info):
    if info.flag_bits & 0x800:
        return info.orig_filename.encode("utf-8")
    return info.orig_filename.encode("cp437")


def _local_header(handle, offset):
    handle.seek(offset)
    fixed = handle.read(30)
    if len(fixed) != 30 or fixed[:4] != b"PK\x03\x04":
        raise zipfile.BadZipFile("no local header at %d" % offset)
    crc, compressed, size, name_length, extra_length = struct.unpack("<IIIHH", fixed[14:30])
    handle.seek(offset + 30 + name_length)
    extra = handle.read(extra_length)
    return crc, compressed, size, extra


def main():
    path, out_folder = sys.argv[1], sys.argv[2]
    try:
        with zipfile.ZipFile(path) as package, open(path, "rb") as raw:
            print(len(package.comment))
            for index, info in enumerate(package.infolist()):
                data = package.read(info)  # checks the local name and the CRC-32
                if len(data) != info.file_size:
                    raise zipfile.BadZipFile("%r inflates to %d bytes" % (info.filename, len(data)))
                local_crc, local_compressed, local_size, local_extra = _local_header(
                    raw, info.header_offset)
                file_name = str(index)
                with open(os.path.join(out_folder, file_name), "wb") as out:
                    out.write(data)
                date = ((info.date_time[0] - 1980) << 9) | (info.date_time[1] << 5) | info.date_time[2]
                time = (info.date_time[3] << 11) | (info.date_time[4] << 5) | (info.date_time[5] // 2)
                fields = [
                    _raw_name(info).hex(), info.compress_type, info.file_size, info.compress_size,
                    info.CRC, (info.create_system << 8) | info.create_version,
                    info.extract_version, info.flag_bits, info.external_attr, date, time,
                    info.extra.hex(), local_extra.hex(), local_crc, local_compressed, local_size,
                    file_name,
                ]
                print("\t".join(str(field) for field in fields))
    except (zipfile.BadZipFile, zipfile.LargeZipFile, OSError, ValueError, EOFError,
            NotImplementedError) as error:
        print("%s: %s" % (type(error).__name__, error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
