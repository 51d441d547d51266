#!/usr/bin/env python3
"""Writes large intact ".doc" and ".docx" files of text and pictures, to time the whole per-file
path against general tools on the same file, side by side.

usage: make_large_inputs.py FOLDER [MEGABYTES]

FOLDER/large.docx and FOLDER/large-pictures.docx are written directly: a document part of
words, and noisy PNG pictures in word/media/, the first with more text, the second with more
pictures. FOLDER/large.doc is a genuine binary document that LibreOffice makes from an HTML page
of the same kind, pictures embedded (soffice must be installed). Each comes out at about
MEGABYTES (default 26).

With the word processor, against LibreOffice's own conversion of the same file:
  bench/side_by_side.py build/release/tests/repair_harness REPEATS FOLDER/large.docx ...

Side by side, each in a fresh folder, without a word processor (no automation server
registered), for instance under /usr/bin/time -v:
  build/release/tests/repair_harness RUN large.doc
    against  foremost -i large.doc -o OUT; strings -a large.doc; strings -a -el large.doc
  build/release/tests/repair_harness RUN large.docx
    against  zip -FF large.docx --out fixed.zip; unzip fixed.zip -d OUT
"""

import base64
import os
import random
import struct
import subprocess
import sys
import zipfile
import zlib

WORDS = ("salvage the quick brown fox jumps over lazy dog document paragraph text section "
         "report figure table value chapter repair damaged sector stream header picture "
         "results measured engine window budget").split()


def words(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count))


def noisy_png(rng, width, height):
    """An RGB PNG of random pixels, which deflate leaves about as large as the pixels."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\0" + rng.randbytes(3 * width) for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 6))
            + chunk(b"IEND", b""))


def write_docx(path, megabytes, rng, picture_share):
    # Each picture is about 1.5 MiB.
    count = max(1, round(megabytes * picture_share / 1.5))
    pictures = [noisy_png(rng, 720, 720) for _ in range(count)]
    picture_bytes = sum(len(p) for p in pictures)
    # Words of this small vocabulary deflate to about a sixth; the rest of the size is the
    # document part.
    text_bytes = max(0, megabytes * 1024 * 1024 - picture_bytes) * 13 // 2
    paragraphs = []
    size = 0
    while size < text_bytes:
        paragraph = "<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % words(rng, 60)
        paragraphs.append(paragraph)
        size += len(paragraph)
    drawings = "".join(
        '<w:p><w:r><w:drawing><a:blip r:embed="rIdImage%d"/></w:drawing></w:r></w:p>' % i
        for i in range(len(pictures)))
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
                ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
                ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><w:body>'
                + "".join(paragraphs) + drawings + "</w:body></w:document>")
    relationships = "".join(
        '<Relationship Id="rIdImage%d" Type="http://schemas.openxmlformats.org/officeDocument/'
        '2006/relationships/image" Target="media/image%d.png"/>' % (i, i)
        for i in range(len(pictures)))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("[Content_Types].xml",
                         '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.'
                         'openxmlformats.org/package/2006/content-types"><Default Extension="png"'
                         ' ContentType="image/png"/><Override PartName="/word/document.xml" '
                         'ContentType="application/vnd.openxmlformats-officedocument.'
                         'wordprocessingml.document.main+xml"/></Types>')
        package.writestr("_rels/.rels",
                         '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://'
                         'schemas.openxmlformats.org/package/2006/relationships"><Relationship '
                         'Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                         'relationships/officeDocument" Target="word/document.xml"/>'
                         '</Relationships>')
        package.writestr("word/_rels/document.xml.rels",
                         '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://'
                         'schemas.openxmlformats.org/package/2006/relationships">' + relationships
                         + "</Relationships>")
        package.writestr("word/document.xml", document)
        for i, picture in enumerate(pictures):
            package.writestr("word/media/image%d.png" % i, picture, zipfile.ZIP_STORED)


def write_doc(folder, megabytes, rng):
    # Pictures as data addresses, so that LibreOffice embeds them instead of linking them.
    pictures = ["data:image/png;base64," + base64.b64encode(noisy_png(rng, 360, 360)).decode()
                for _ in range(6)]
    # LibreOffice stores the text as UTF-16: two bytes a character.
    characters = (megabytes * 1024 * 1024 - 6 * 400 * 1024) // 2
    body = []
    size = 0
    while size < characters:
        paragraph = words(rng, 80)
        body.append("<p>%s</p>" % paragraph)
        size += len(paragraph) + 2
        if len(body) % 4000 == 0 and pictures:
            body.append('<p><img src="%s"></p>' % pictures.pop())
    body.extend('<p><img src="%s"></p>' % source for source in pictures)
    page = os.path.join(folder, "large.html")
    with open(page, "w") as handle:
        handle.write("<html><body>%s</body></html>" % "".join(body))
    subprocess.run(["soffice", "--headless", "--convert-to", "doc:MS Word 97", "--outdir", folder,
                    page], check=True, stdout=subprocess.DEVNULL)
    os.remove(page)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 26
    os.makedirs(folder, exist_ok=True)
    # A package of mostly text, and one of mostly pictures, as large packages usually are.
    write_docx(os.path.join(folder, "large.docx"), megabytes, random.Random(26), 0.6)
    write_docx(os.path.join(folder, "large-pictures.docx"), megabytes, random.Random(27), 0.85)
    write_doc(folder, megabytes, random.Random(97))


if __name__ == "__main__":
    main()
