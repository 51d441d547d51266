#!/usr/bin/env python3
"""Checks the program's artwork.

Usage: check_artwork.py ART_FOLDER

The folder must hold exactly what its generator, make_artwork.py, writes, byte for byte, and
every picture must have the size and kind the program's windows expect. Exits 1 listing every
failed check.
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

GENERATOR = "make_artwork.py"

# name -> (width, height, PNG colour type: 2 RGB, 6 RGBA)
PICTURES = {
    "bitmap_180_bottom_picture.png": (194, 88, 2),
    "bitmap_189_banner_right.png": (220, 74, 2),
    "bitmap_190_banner_left.png": (287, 74, 2),
    "bitmap_192_banner_middle.png": (294, 74, 2),
    "bitmap_233_about_banner.png": (434, 85, 2),
    "bitmap_270_status_strip.png": (48, 16, 2),
    "icon_128_program_16.png": (16, 16, 6),
    "icon_128_program_32.png": (32, 32, 6),
    "icon_128_program_48.png": (48, 48, 6),
    "icon_244_repair_22.png": (22, 22, 6),
    "icon_245_remove_all_22.png": (22, 22, 6),
    "icon_246_remove_selected_22.png": (22, 22, 6),
    "icon_247_add_22.png": (22, 22, 6),
    "icon_260_help_16.png": (16, 16, 6),
    "icon_261_about_16.png": (16, 16, 6),
}
CLIP = "animation_274_repairing.gif"
CLIP_SIZE = (40, 40)


def png_header(data):
    """(width, height, bit depth, colour type) from the IHDR chunk, after checking its CRC."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    body = data[16:29]
    (crc,) = struct.unpack(">I", data[29:33])
    if zlib.crc32(data[12:29]) != crc:
        return None
    width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
    return width, height, depth, colour_type


def gif_frames(data):
    """(width, height, frame count) of a GIF, walking its blocks."""
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        return None
    width, height, flags = struct.unpack("<HHB", data[6:11])
    pos = 13 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    frames = 0
    while pos < len(data):
        block = data[pos]
        if block == 0x3B:
            return width, height, frames
        if block == 0x21:
            pos += 2
        elif block == 0x2C:
            frames += 1
            local = data[pos + 9]
            pos += 10 + (3 << ((local & 7) + 1) if local & 0x80 else 0) + 1
        else:
            return None
        while pos < len(data) and data[pos]:
            pos += data[pos] + 1
        pos += 1
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run([sys.executable, os.path.join(folder, GENERATOR), scratch], check=True)
        made = sorted(os.listdir(scratch))
        committed = sorted(name for name in os.listdir(folder) if name != GENERATOR)
        if made != committed:
            failures.append(f"generator writes {made}, folder holds {committed}")
        for name in made:
            with open(os.path.join(scratch, name), "rb") as fresh:
                fresh_bytes = fresh.read()
            path = os.path.join(folder, name)
            if os.path.exists(path):
                with open(path, "rb") as stored:
                    if stored.read() != fresh_bytes:
                        failures.append(f"{name}: the generator no longer writes these bytes")
    expected = set(PICTURES) | {CLIP}
    if set(committed) != expected:
        failures.append(f"expected pictures {sorted(expected)}, found {committed}")
    for name, (width, height, colour_type) in PICTURES.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as picture:
            header = png_header(picture.read())
        if header != (width, height, 8, colour_type):
            failures.append(f"{name}: header {header}, expected {(width, height, 8, colour_type)}")
    clip_path = os.path.join(folder, CLIP)
    if os.path.exists(clip_path):
        with open(clip_path, "rb") as clip:
            frames = gif_frames(clip.read())
        if frames is None or frames[:2] != CLIP_SIZE or frames[2] < 2:
            failures.append(f"{CLIP}: {frames}, expected {CLIP_SIZE} and several frames")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
