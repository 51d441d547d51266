#!/usr/bin/env python3
"""Checks the built-in blank Word 97-2003 document.

Usage: check_blank_document.py DOC GENERATOR

DOC must be exactly what GENERATOR writes, have the compound-file layout the program relies on,
hold a well-formed empty Word document with the expected class and summary information, and be
read as an empty document by independent readers (olefile and wv). Exits 1 listing every failed
check.
"""

import os
import struct
import subprocess
import sys
import tempfile

import olefile

DOC_SIZE = 27136
SECTOR_SIZE = 512
FREESECT = 0xFFFFFFFF
ENDOFCHAIN = 0xFFFFFFFE
FATSECT = 0xFFFFFFFD
FAT_SECTOR = 47
DIRECTORY_SECTORS = (48, 49)
MINI_FAT_SECTOR = 50
MINI_STREAM_SECTOR = 51
WORD_DOCUMENT_CLSID = "00020906-0000-0000-C000-000000000046"

# (directory entry id, name, object type, first sector, size)
EXPECTED_ENTRIES = [
    (0, "Root Entry", olefile.STGTY_ROOT, MINI_STREAM_SECTOR, 128),
    (1, "Data", olefile.STGTY_STREAM, 8, 4096),
    (2, "1Table", olefile.STGTY_STREAM, 16, 7629),
    (3, "WordDocument", olefile.STGTY_STREAM, 0, 4096),
    (4, "\x05SummaryInformation", olefile.STGTY_STREAM, 31, 4096),
    (5, "\x05DocumentSummaryInformation", olefile.STGTY_STREAM, 39, 4096),
    (6, "\x01CompObj", olefile.STGTY_STREAM, 0, 121),  # mini sector 0
]

# FibRgFcLcb97 pair indexes of the structures checked here
FC_LCB_STSHF = 1
FC_LCB_PLCF_SED = 6
FC_LCB_PLCF_BTE_CHPX = 12
FC_LCB_PLCF_BTE_PAPX = 13
FC_LCB_STTBF_FFN = 15
FC_LCB_DOP = 31
FC_LCB_CLX = 33
FIB_FC_LCB_OFFSET = 154


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition

    def equal(self, actual, expected, what):
        return self.expect(actual == expected,
                           f"{what}: expected {shortened(expected)}, got {shortened(actual)}")


def shortened(value):
    text = repr(value)
    return text if len(text) <= 160 else text[:150] + "..."


def sector(doc, number):
    start = SECTOR_SIZE * (number + 1)
    return doc[start:start + SECTOR_SIZE]


def u32_entries(data):
    return list(struct.unpack(f"<{len(data) // 4}I", data))


def check_generator_reproduces(checks, doc, generator):
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "blank.doc")
        run = subprocess.run([sys.executable, generator, output], capture_output=True, text=True)
        if not checks.expect(run.returncode == 0,
                             f"generator failed ({run.returncode}): {run.stderr.strip()}"):
            return
        with open(output, "rb") as produced_file:
            produced = produced_file.read()
    if produced != doc:
        differing = next((i for i, (a, b) in enumerate(zip(produced, doc)) if a != b),
                         min(len(produced), len(doc)))
        checks.expect(False, f"generator output ({len(produced)} bytes) differs from the "
                             f"committed document ({len(doc)} bytes) at offset {differing}")


def check_header(checks, doc):
    checks.equal(len(doc), DOC_SIZE, "document size")
    checks.equal((len(doc) - SECTOR_SIZE) // SECTOR_SIZE, 52, "sectors after the header")
    fields = struct.unpack_from("<8s16sHHHHH6sIIIIIIIII", doc, 0)
    (signature, _clsid, minor, major, byte_order, sector_shift, mini_shift, _reserved,
     directory_sectors, fat_sectors, first_directory, _transaction, cutoff, first_mini_fat,
     mini_fat_sectors, first_difat, difat_sectors) = fields
    for what, actual, expected in [
        ("signature", signature, bytes.fromhex("D0CF11E0A1B11AE1")),
        ("minor version", minor, 0x3E),
        ("major version", major, 3),
        ("byte order", byte_order, 0xFFFE),
        ("sector shift", sector_shift, 9),
        ("mini sector shift", mini_shift, 6),
        ("number of directory sectors", directory_sectors, 0),
        ("number of FAT sectors", fat_sectors, 1),
        ("first directory sector", first_directory, DIRECTORY_SECTORS[0]),
        ("mini stream cut-off", cutoff, 4096),
        ("first mini FAT sector", first_mini_fat, MINI_FAT_SECTOR),
        ("number of mini FAT sectors", mini_fat_sectors, 1),
        ("first DIFAT sector", first_difat, ENDOFCHAIN),
        ("number of DIFAT sectors", difat_sectors, 0),
    ]:
        checks.equal(actual, expected, f"header {what}")
    difat = u32_entries(doc[76:SECTOR_SIZE])
    checks.equal(difat[0], FAT_SECTOR, "header DIFAT[0]")
    checks.equal(difat[1:], [FREESECT] * 108, "header DIFAT[1..108]")


def check_allocation(checks, doc):
    """The FAT and mini FAT chains, read straight from their sectors."""
    fat = u32_entries(sector(doc, FAT_SECTOR))
    checks.equal(fat[FAT_SECTOR], FATSECT, "FAT entry of the FAT sector")
    checks.equal(fat[DIRECTORY_SECTORS[0]:DIRECTORY_SECTORS[1] + 1], [49, ENDOFCHAIN],
                 "FAT chain of the directory")
    checks.equal(fat[MINI_FAT_SECTOR], ENDOFCHAIN, "FAT entry of the mini FAT sector")
    checks.equal(fat[MINI_STREAM_SECTOR], ENDOFCHAIN, "FAT entry of the mini stream")
    checks.equal(fat[MINI_STREAM_SECTOR + 1:], [FREESECT] * (128 - MINI_STREAM_SECTOR - 1),
                 "FAT entries past the last sector")
    for _entry_id, name, _type, start, size in EXPECTED_ENTRIES[1:]:
        if size < 4096:
            continue
        count = -(-size // SECTOR_SIZE)
        expected = list(range(start + 1, start + count)) + [ENDOFCHAIN]
        checks.equal(fat[start:start + count], expected, f"FAT chain of {name!r}")
    mini_fat = u32_entries(sector(doc, MINI_FAT_SECTOR))
    checks.equal(mini_fat[:2], [1, ENDOFCHAIN], "mini FAT chain of CompObj")
    checks.equal(mini_fat[2:], [FREESECT] * 126, "unused mini FAT entries")


def open_with_olefile(checks, path):
    try:
        return olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    except Exception as error:  # olefile raises several exception types for defects
        checks.expect(False, f"olefile rejects the document: {error}")
        return None


def check_directory(checks, ole):
    entries = [entry for entry in ole.direntries if entry is not None]
    checks.equal(len(entries), len(EXPECTED_ENTRIES), "number of directory entries")
    for entry_id, name, entry_type, start, size in EXPECTED_ENTRIES:
        entry = ole.direntries[entry_id] if entry_id < len(ole.direntries) else None
        if not checks.expect(entry is not None, f"directory entry {entry_id} missing"):
            continue
        checks.equal((entry.name, entry.entry_type, entry.isectStart, entry.size),
                     (name, entry_type, start, size), f"directory entry {entry_id}")
    checks.equal(ole.root.clsid, WORD_DOCUMENT_CLSID, "root class id")
    checks.expect(not ole.exists("0Table"), "the document has a \"0Table\" stream")


def read_stream(checks, ole, name):
    try:
        return ole.openstream(name).read()
    except Exception as error:
        checks.expect(False, f"cannot read {name!r}: {error}")
        return None


def fc_lcb(word_document, index):
    return struct.unpack_from("<II", word_document, FIB_FC_LCB_OFFSET + 8 * index)


def piece_table_text(checks, word_document, table):
    """The document text, assembled piece by piece from the Clx."""
    fc, lcb = fc_lcb(word_document, FC_LCB_CLX)
    clx = table[fc:fc + lcb]
    position = 0
    while position < len(clx) and clx[position] == 0x01:  # Prc: skip its GrpPrl
        position += 3 + struct.unpack_from("<h", clx, position + 1)[0]
    if not checks.expect(position + 5 <= len(clx) and clx[position] == 0x02,
                         "Clx holds no Pcdt"):
        return None
    plc_size = struct.unpack_from("<I", clx, position + 1)[0]
    plc = clx[position + 5:position + 5 + plc_size]
    pieces = (len(plc) - 4) // 12
    if not checks.expect(pieces >= 1 and len(plc) == 4 + 12 * pieces, "malformed PlcPcd"):
        return None
    cps = struct.unpack_from(f"<{pieces + 1}I", plc, 0)
    text = ""
    for piece in range(pieces):
        fc_value = struct.unpack_from("<I", plc, 4 * (pieces + 1) + 12 * piece + 2)[0]
        length = cps[piece + 1] - cps[piece]
        if fc_value & 0x40000000:
            start = (fc_value & 0x3FFFFFFF) // 2
            text += word_document[start:start + length].decode("cp1252")
        else:
            text += word_document[fc_value:fc_value + 2 * length].decode("utf-16-le")
    return text


def check_bin_table(checks, word_document, table, index, what, text_fc, cb_mac):
    """A one-page bin table whose FKP sits on a 512-byte page and covers the text."""
    fc, lcb = fc_lcb(word_document, index)
    if not checks.equal(lcb, 12, f"size of {what}"):
        return
    fc_first, fc_lim, page_number = struct.unpack_from("<3I", table, fc)
    checks.expect(fc_first <= text_fc < fc_lim, f"{what} does not cover the text")
    fkp_start = (page_number & 0x3FFFFF) * 512
    if not checks.expect(fkp_start + 512 <= cb_mac, f"{what} points past cbMac"):
        return
    fkp = word_document[fkp_start:fkp_start + 512]
    checks.expect(fkp[511] >= 1 and struct.unpack_from("<I", fkp, 0)[0] == fc_first,
                  f"FKP of {what} does not start at the text")


def check_style_and_fonts(checks, word_document, table):
    fc, _lcb = fc_lcb(word_document, FC_LCB_STSHF)
    cb_stshi, cstd, cb_base = struct.unpack_from("<HHH", table, fc)
    checks.expect(cstd >= 15, f"style sheet has {cstd} slots, fewer than the 15 fixed ones")
    ftc_ascii = struct.unpack_from("<h", table, fc + 2 + 12)[0]
    first_std = fc + 2 + cb_stshi
    cb_std = struct.unpack_from("<H", table, first_std)[0]
    sti, stk_base = struct.unpack_from("<HH", table, first_std + 2)
    name_length = struct.unpack_from("<H", table, first_std + 2 + cb_base)[0]
    name_start = first_std + 4 + cb_base
    name = table[name_start:name_start + 2 * name_length].decode("utf-16-le")
    checks.expect(cb_std > 0 and sti & 0x0FFF == 0 and stk_base & 0xF == 1 and name == "Normal",
                  "style 0 is not the Normal paragraph style")

    fc, _lcb = fc_lcb(word_document, FC_LCB_STTBF_FFN)
    count, cb_extra = struct.unpack_from("<HH", table, fc)
    position = fc + 4
    names = []
    for _ in range(count):
        size = table[position]
        ffn = table[position + 1:position + 1 + size]
        names.append(ffn[39:].decode("utf-16-le").split("\0")[0])
        position += 1 + size
    checks.equal(cb_extra, 0, "font table cbExtra")
    checks.equal(names, ["Times New Roman", "Symbol", "Arial"], "font table")
    checks.expect(0 <= ftc_ascii < count, "default font is not in the font table")


def check_word_document(checks, ole):
    word_document = read_stream(checks, ole, "WordDocument")
    table = read_stream(checks, ole, "1Table")
    if word_document is None or table is None:
        return
    (w_ident, n_fib, _unused, lid, pn_next, flags, n_fib_back) = struct.unpack_from(
        "<7H", word_document, 0)
    checks.equal(w_ident, 0xA5EC, "FIB wIdent")
    checks.equal(n_fib, 0xC1, "FIB nFib")
    checks.equal(lid, 0x0409, "FIB lid")
    checks.equal(pn_next, 0, "FIB pnNext")
    checks.equal(n_fib_back, 0xBF, "FIB nFibBack")
    checks.expect(flags & 0x0200, "FIB fWhichTblStm clear: table stream would be \"0Table\"")
    checks.expect(not flags & 0x0004, "FIB fComplex set")
    checks.expect(not flags & 0x0100, "FIB fEncrypted set")
    checks.expect(flags & 0x1000, "FIB fExtChar clear")
    csw = struct.unpack_from("<H", word_document, 32)[0]
    cslw = struct.unpack_from("<H", word_document, 62)[0]
    cb_rg_fc_lcb = struct.unpack_from("<H", word_document, 152)[0]
    csw_new = struct.unpack_from("<H", word_document, FIB_FC_LCB_OFFSET + 8 * 0x5D)[0]
    checks.equal((csw, cslw, cb_rg_fc_lcb, csw_new), (14, 22, 0x5D, 0),
                 "FIB csw, cslw, cbRgFcLcb, cswNew")
    cb_mac, _r1, _r2, ccp_text = struct.unpack_from("<4I", word_document, 64)
    checks.equal(ccp_text, 1, "FIB ccpText")
    checks.expect(not any(word_document[cb_mac:]), "WordDocument is not zero past cbMac")

    structure_ends = []
    for index in range(0x5D):
        fc, lcb = fc_lcb(word_document, index)
        if lcb and index != 87:  # pair 87 is a FILETIME, not a location
            checks.expect(fc + lcb <= len(table), f"FibRgFcLcb97 pair {index} ends past 1Table")
            structure_ends.append(fc + lcb)
    for index, what in [(FC_LCB_STSHF, "Stshf"), (FC_LCB_PLCF_SED, "PlcfSed"),
                        (FC_LCB_PLCF_BTE_CHPX, "PlcfBteChpx"),
                        (FC_LCB_PLCF_BTE_PAPX, "PlcfBtePapx"), (FC_LCB_STTBF_FFN, "SttbfFfn"),
                        (FC_LCB_DOP, "Dop"), (FC_LCB_CLX, "Clx")]:
        checks.expect(fc_lcb(word_document, index)[1] > 0, f"the document has no {what}")
    checks.equal(fc_lcb(word_document, FC_LCB_DOP)[1], 500, "size of the Dop (Dop97)")
    checks.expect(not any(table[max(structure_ends, default=0):]),
                  "1Table is not zero past its last structure")

    text = piece_table_text(checks, word_document, table)
    checks.equal(text, "\r", "document text")
    text_fc = struct.unpack_from("<I", word_document, 24)[0]  # fcMin
    clx_fc, _clx_lcb = fc_lcb(word_document, FC_LCB_CLX)
    piece_fc = struct.unpack_from("<I", table, clx_fc + 1 + 4 + 8 + 2)[0]
    checks.equal(text_fc, (piece_fc & 0x3FFFFFFF) // 2, "fcMin against the piece's text")
    check_bin_table(checks, word_document, table, FC_LCB_PLCF_BTE_CHPX, "PlcfBteChpx", text_fc,
                    cb_mac)
    check_bin_table(checks, word_document, table, FC_LCB_PLCF_BTE_PAPX, "PlcfBtePapx", text_fc,
                    cb_mac)
    check_style_and_fonts(checks, word_document, table)


def check_class_information(checks, ole):
    data = read_stream(checks, ole, "\x01CompObj")
    if data is None:
        return
    checks.equal(struct.unpack_from("<I", data, 0)[0], 0xFFFE0001, "CompObj Reserved1")
    position = 28
    strings = []
    for _ in range(3):
        length = struct.unpack_from("<I", data, position)[0]
        strings.append(data[position + 4:position + 4 + length].rstrip(b"\0").decode("cp1252"))
        position += 4 + length
    checks.equal(strings, ["Microsoft Office Word 97-2003 Document", "MSWordDoc",
                           "Word.Document.8"], "CompObj user type, clipboard format, program id")
    checks.equal(struct.unpack_from("<I", data, position)[0], 0x71B239F4,
                 "CompObj Unicode marker")


def check_summary_information(checks, ole):
    try:
        meta = ole.get_metadata()
    except Exception as error:
        checks.expect(False, f"olefile cannot read the summary information: {error}")
        return
    for what, actual, expected in [
        ("code page", meta.codepage, 1252),
        ("template", meta.template, b"Normal.dotm"),
        ("revision", meta.revision_number, b"1"),
        ("application name", meta.creating_application, b"Microsoft Office Word"),
        ("pages", meta.num_pages, 1),
        ("words", meta.num_words, 0),
        ("document summary code page", meta.codepage_doc, 1252),
        ("lines", meta.lines, 1),
        ("paragraphs", meta.paragraphs, 1),
        ("application version", (meta.version or 0) >> 16, 12),
        ("application version, minor", (meta.version or 0) & 0xFFFF, 0),
    ]:
        checks.equal(actual, expected, f"summary information {what}")
    for what in ["title", "subject", "keywords", "comments", "author", "last_saved_by",
                 "company"]:
        checks.expect(not getattr(meta, what), f"summary information {what} is not empty: "
                                               f"{getattr(meta, what)!r}")


def check_wv_reads_empty_document(checks, doc_path):
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "out.txt")
        try:
            run = subprocess.run(["wvText", doc_path, output], capture_output=True, text=True,
                                 cwd=folder, timeout=300)
        except FileNotFoundError:
            checks.expect(False, "wvText not found: install the Debian package wv")
            return
        checks.equal(run.returncode, 0, "wvText exit status")
        checks.equal(run.stderr, "", "wvText complaints on stderr")
        if not checks.expect(os.path.exists(output), "wvText wrote no text file"):
            return
        with open(output, "rb") as text_file:
            text = text_file.read()
    checks.expect(not text.strip(), f"wvText found text in the document: {text[:80]!r}")


def main(argv):
    if len(argv) != 3:
        print(f"usage: {argv[0]} DOC GENERATOR", file=sys.stderr)
        return 2
    doc_path, generator = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    with open(doc_path, "rb") as doc_file:
        doc = doc_file.read()

    checks = Checks()
    check_generator_reproduces(checks, doc, generator)
    check_header(checks, doc)
    if len(doc) == DOC_SIZE:
        check_allocation(checks, doc)
    ole = open_with_olefile(checks, doc_path)
    if ole is not None:
        with ole:
            check_directory(checks, ole)
            check_word_document(checks, ole)
            check_class_information(checks, ole)
            check_summary_information(checks, ole)
    check_wv_reads_empty_document(checks, doc_path)

    for failure in checks.failures:
        print(f"FAIL: {failure}")
    if checks.failures:
        print(f"blank document: {len(checks.failures)} check(s) failed")
        return 1
    print("blank document: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
