#!/usr/bin/env python3
"""Writes large intact ".doc" and ".docx" files of text and pictures, to time the whole per-file
path against general tools on the same file, side by side.

usage: make_large_inputs.py FOLDER [MEGABYTES]

FOLDER/large.docx and FOLDER/large-pictures.docx are written directly: a document part of
paragraphs in a word processor's markup (about 88 MB of it for 26 MB of package), and 30 noisy
PNG pictures in word/media/ that fill the rest; the second has a quarter of the text. FOLDER/
large.doc is a genuine binary document that LibreOffice makes from an HTML page of words,
pictures embedded (soffice must be installed). Each comes out at about MEGABYTES (default 26).
large-cut.docx and large-cut.doc are the first 90% of large.docx and large.doc.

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
import tempfile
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


def word_paragraph(rng, revisions):
    """A paragraph as a word processor writes it: its own formatting, then a few runs of a few
    words, each with the full set of character properties. The markup outweighs the words about
    five to one."""
    def run_properties(bold):
        return ('<w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:eastAsia="Calibri" '
                'w:cs="Times New Roman"/>%s<w:color w:val="1F1F1F"/><w:sz w:val="22"/>'
                '<w:szCs w:val="22"/><w:lang w:val="en-US" w:eastAsia="en-US" w:bidi="ar-SA"/>'
                '</w:rPr>' % ("<w:b/><w:bCs/>" if bold else ""))
    runs = "".join(
        '<w:r w:rsidRPr="%s">%s<w:t xml:space="preserve">%s </w:t></w:r>'
        % (rng.choice(revisions), run_properties(rng.random() < 0.1), words(rng, rng.randint(3, 9)))
        for _ in range(rng.randint(2, 6)))
    return ('<w:p w:rsidR="%s" w:rsidRDefault="%s" w:rsidP="%s"><w:pPr><w:spacing w:after="120" '
            'w:line="276" w:lineRule="auto"/><w:jc w:val="both"/>%s</w:pPr>%s</w:p>'
            % (rng.choice(revisions), rng.choice(revisions), rng.choice(revisions),
               run_properties(False), runs))


def write_docx(path, megabytes, rng, document_megabytes, picture_count):
    """A package of about MEGABYTES: a document part of about DOCUMENT_MEGABYTES of paragraphs
    in a word processor's markup, and PICTURE_COUNT noisy PNG pictures that fill the rest."""
    revisions = ["00%06X" % rng.randrange(1 << 24) for _ in range(40)]
    paragraphs = []
    size = 0
    while size < document_megabytes * 1000 * 1000:
        paragraph = word_paragraph(rng, revisions)
        paragraphs.append(paragraph)
        size += len(paragraph)
    # Pictures of random pixels stay about as large as their pixels: three bytes each.
    packed = len(zlib.compress("".join(paragraphs).encode(), 6))
    picture_bytes = max(0, megabytes * 1000 * 1000 - packed) // max(1, picture_count)
    side = max(16, int((picture_bytes / 3) ** 0.5))
    pictures = [noisy_png(rng, side, side) for _ in range(picture_count)]
    # Each drawn inline, 5 cm square, in a paragraph of its own, spread through the text.
    drawings = [
        '<w:p><w:r><w:drawing><wp:inline><wp:extent cx="1800000" cy="1800000"/>'
        '<wp:docPr id="%d" name="Picture %d"/><a:graphic><a:graphicData uri="http://schemas.'
        'openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="%d" '
        'name="image%d.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed='
        '"rIdImage%d"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>'
        '<a:off x="0" y="0"/><a:ext cx="1800000" cy="1800000"/></a:xfrm><a:prstGeom prst="rect">'
        '<a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline>'
        '</w:drawing></w:r></w:p>' % (i + 1, i + 1, i + 1, i, i)
        for i in range(picture_count)]
    every = max(1, len(paragraphs) // max(1, picture_count))
    for i, drawing in enumerate(drawings):
        paragraphs[min(len(paragraphs), (i + 1) * every) - 1] += drawing
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
                ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
                ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
                ' xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"'
                ' xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>'
                + "".join(paragraphs) + "</w:body></w:document>")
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
    # Six pictures of at most 360 pixels square (about 380 KiB each), and never more than a quarter
    # of the file, so that a small file is mostly text too.
    picture_bytes = min(6 * 360 * 360 * 3, megabytes * 1024 * 1024 // 4)
    side = max(16, int((picture_bytes / 6 / 3) ** 0.5))
    pictures = ["data:image/png;base64," + base64.b64encode(noisy_png(rng, side, side)).decode()
                for _ in range(6)]
    # LibreOffice stores the text as UTF-16: two bytes a character.
    characters = (megabytes * 1024 * 1024 - 6 * side * side * 3) // 2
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
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                        "--convert-to", "doc:MS Word 97", "--outdir", folder, page], check=True,
                       stdout=subprocess.DEVNULL)
    os.remove(page)


def write_cut(path, share):
    """A copy of the file cut off after SHARE of its bytes, as a copy or download that stopped."""
    with open(path, "rb") as handle:
        data = handle.read()
    stem, extension = os.path.splitext(path)
    with open(stem + "-cut" + extension, "wb") as handle:
        handle.write(data[:int(len(data) * share)])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 26
    os.makedirs(folder, exist_ok=True)
    # A report of 26 MB as word processors write it holds about 88 MB of document part and 30
    # pictures; the second package has the same pictures and a quarter of the text.
    document_megabytes = megabytes * 88 / 26
    pictures = max(1, round(megabytes * 30 / 26))
    write_docx(os.path.join(folder, "large.docx"), megabytes, random.Random(26),
               document_megabytes, pictures)
    write_docx(os.path.join(folder, "large-pictures.docx"), megabytes, random.Random(27),
               document_megabytes / 4, pictures)
    write_doc(folder, megabytes, random.Random(97))
    for name in ("large.docx", "large.doc"):
        write_cut(os.path.join(folder, name), 0.9)


if __name__ == "__main__":
    main()
