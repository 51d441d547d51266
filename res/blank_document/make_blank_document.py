#!/usr/bin/env python3
"""Writes the blank Word 97-2003 document that salvaged streams are rebuilt into.

Usage: make_blank_document.py OUTPUT

The document is an empty Word document (one paragraph mark, Normal style, Times New Roman) in a
version 3 compound file of 512-byte sectors. Structures and field names follow the published
descriptions of the Word binary format ([MS-DOC]), of the compound file format ([MS-CFB]), of
property sets ([MS-OLEPS]) and of the class-information stream ([MS-OLEDS]).

Every value is fixed (times are zero), so each run writes the same 27,136 bytes. The program
embeds the result; run this only to regenerate it.

Container layout, in 512-byte sectors after the header:
    0-7    "WordDocument"   4,096 bytes
    8-15   "Data"           4,096 bytes
    16-30  "1Table"         7,629 bytes
    31-38  SummaryInformation          4,096 bytes
    39-46  DocumentSummaryInformation  4,096 bytes
    47     FAT
    48-49  directory (seven entries and one unused)
    50     mini FAT
    51     mini stream: CompObj, 121 bytes in two 64-byte mini sectors
The streams' own structures come first, zeros pad them to the sizes above.
"""

import struct
import sys


# ---------------------------------------------------------------------------------------------
# Packing helpers


def record(*fields):
    """Packs (name, struct format, value) fields little-endian; the names document the layout."""
    return b"".join(struct.pack("<" + fmt, value) for _name, fmt, value in fields)


def u16(value):
    return struct.pack("<H", value)


def u32(value):
    return struct.pack("<I", value)


def pad_to(data, size):
    if len(data) > size:
        raise ValueError(f"{len(data)} bytes do not fit in {size}")
    return bytes(data) + bytes(size - len(data))


def pad_to_multiple(data, unit):
    return bytes(data) + bytes(-len(data) % unit)


def guid(text):
    """The 16 on-disk bytes of a GUID written as 8-4-4-4-12 hex digits."""
    parts = text.strip("{}").split("-")
    return (struct.pack("<IHH", int(parts[0], 16), int(parts[1], 16), int(parts[2], 16))
            + bytes.fromhex(parts[3] + parts[4]))


CLSID_WORD_DOCUMENT = guid("{00020906-0000-0000-C000-000000000046}")
FMTID_SUMMARY_INFORMATION = guid("{F29F85E0-4FF9-1068-AB91-08002B27B3D9}")
FMTID_DOC_SUMMARY_INFORMATION = guid("{D5CDD502-2E9C-101B-9397-08002B2CF9AE}")

LID_ENGLISH_US = 0x0409
CODE_PAGE_WESTERN = 1252


# ---------------------------------------------------------------------------------------------
# Word document: "WordDocument" stream

WORD_DOCUMENT_SIZE = 4096
TABLE_STREAM_SIZE = 7629
DATA_STREAM_SIZE = 4096
FKP_SIZE = 512

TEXT = b"\r"  # the document: one paragraph mark, stored as 8-bit text
TEXT_FC = 0x400  # text starts on the first 512-byte page after the file information block
SEPX_FC = TEXT_FC + 2  # the section's properties follow the text, on an even offset
CHPX_FKP_PN = 3  # FKP pages are numbered in 512-byte units of the WordDocument stream
PAPX_FKP_PN = 4
CB_MAC = (PAPX_FKP_PN + 1) * FKP_SIZE  # the bytes of the stream that have meaning

PAGE_WIDTH_TWIPS = 12240  # Letter, 8.5 x 11 inches
PAGE_HEIGHT_TWIPS = 15840
MARGIN_TWIPS = 1440
HEADER_DISTANCE_TWIPS = 720
COLUMN_SPACING_TWIPS = 720


def compressed_fc(fc):
    """FcCompressed of 8-bit text at byte offset fc: bit 30 set, the offset doubled."""
    return 0x40000000 | (fc * 2)


def sprm(opcode, fmt, operand):
    return u16(opcode) + struct.pack("<" + fmt, operand)


def section_properties():
    """Sepx: page size and margins of the single section."""
    grpprl = b"".join([
        sprm(0xB01F, "H", PAGE_WIDTH_TWIPS),        # sprmSXaPage
        sprm(0xB020, "H", PAGE_HEIGHT_TWIPS),       # sprmSYaPage
        sprm(0xB021, "H", MARGIN_TWIPS),            # sprmSDxaLeft
        sprm(0xB022, "H", MARGIN_TWIPS),            # sprmSDxaRight
        sprm(0x9023, "h", MARGIN_TWIPS),            # sprmSDyaTop
        sprm(0x9024, "h", MARGIN_TWIPS),            # sprmSDyaBottom
        sprm(0xB017, "H", HEADER_DISTANCE_TWIPS),   # sprmSDyaHdrTop
        sprm(0xB018, "H", HEADER_DISTANCE_TWIPS),   # sprmSDyaHdrBottom
        sprm(0x900C, "h", COLUMN_SPACING_TWIPS),    # sprmSDxaColumns
    ])
    return record(("cb", "h", len(grpprl))) + grpprl


def chpx_fkp(fc_first, fc_lim):
    """ChpxFkp with one run and no Chpx: the text has the style's character properties."""
    page = bytearray(FKP_SIZE)
    run_table = record(
        ("rgfc[0]", "I", fc_first),
        ("rgfc[1]", "I", fc_lim),
        ("rgb[0]", "B", 0),  # 0: no Chpx for this run
    )
    page[:len(run_table)] = run_table
    page[FKP_SIZE - 1] = 1  # crun
    return bytes(page)


def papx_fkp(fc_first, fc_lim):
    """PapxFkp with one paragraph in the Normal style and no direct paragraph properties."""
    page = bytearray(FKP_SIZE)
    papx_offset = 504
    papx_in_fkp = record(
        ("cb", "B", 0),    # 0: the next byte counts words
        ("cb'", "B", 1),   # one word: just the istd
        ("istd", "H", 0),  # Normal
    )
    page[papx_offset:papx_offset + len(papx_in_fkp)] = papx_in_fkp
    paragraph_table = record(
        ("rgfc[0]", "I", fc_first),
        ("rgfc[1]", "I", fc_lim),
        ("rgbx[0].bOffset", "B", papx_offset // 2),
    ) + bytes(12)  # rgbx[0].phe: no cached paragraph height
    page[:len(paragraph_table)] = paragraph_table
    page[FKP_SIZE - 1] = 1  # cpara
    return bytes(page)


# Pairs of FibRgFcLcb97, in file order. Only the ones named in table_stream() are set.
FC_LCB_97_NAMES = [
    "StshfOrig", "Stshf", "PlcffndRef", "PlcffndTxt", "PlcfandRef", "PlcfandTxt", "PlcfSed",
    "PlcPad", "PlcfPhe", "SttbfGlsy", "PlcfGlsy", "PlcfHdd", "PlcfBteChpx", "PlcfBtePapx",
    "PlcfSea", "SttbfFfn", "PlcfFldMom", "PlcfFldHdr", "PlcfFldFtn", "PlcfFldAtn", "PlcfFldMcr",
    "SttbfBkmk", "PlcfBkf", "PlcfBkl", "Cmds", "Unused1", "SttbfMcr", "PrDrvr", "PrEnvPort",
    "PrEnvLand", "Wss", "Dop", "SttbfAssoc", "Clx", "PlcfPgdFtn", "AutosaveSource",
    "GrpXstAtnOwners", "SttbfAtnBkmk", "Unused2", "Unused3", "PlcSpaMom", "PlcSpaHdr",
    "PlcfAtnBkf", "PlcfAtnBkl", "Pms", "FormFldSttbs", "PlcfendRef", "PlcfendTxt", "PlcfFldEdn",
    "Unused4", "DggInfo", "SttbfRMark", "SttbfCaption", "SttbfAutoCaption", "PlcfWkb",
    "PlcfSpl", "PlcftxbxTxt", "PlcfFldTxbx", "PlcfHdrtxbxTxt", "PlcffldHdrTxbx", "StwUser",
    "SttbTtmbd", "CookieData", "PgdMotherOldOld", "BkdMotherOldOld", "PgdFtnOldOld",
    "BkdFtnOldOld", "PgdEdnOldOld", "BkdEdnOldOld", "SttbfIntlFld", "RouteSlip", "SttbSavedBy",
    "SttbFnm", "PlfLst", "PlfLfo", "PlcfTxbxBkd", "PlcfTxbxHdrBkd", "DocUndoWord9", "RgbUse",
    "Usp", "Uskf", "PlcupcRgbUse", "PlcupcUsp", "SttbGlsyStyle", "Plgosl", "Plcocx",
    "PlcfBteLvc", "ModifiedTime", "PlcfLvcPre10", "PlcfAsumy", "PlcfGram", "SttbListNames",
    "SttbfUssr",
]
assert len(FC_LCB_97_NAMES) == 0x5D

FIB_FLAG_WHICH_TBL_STM = 0x0200  # the table stream is "1Table"
FIB_FLAG_EXT_CHAR = 0x1000       # set by every Word 97 and later writer


def file_information_block(table_locations):
    """The Fib of a Word 97 document (nFib C1) without FibRgCswNew."""
    fib_base = record(
        ("wIdent", "H", 0xA5EC),
        ("nFib", "H", 0x00C1),
        ("unused", "H", 0),
        ("lid", "H", LID_ENGLISH_US),
        ("pnNext", "H", 0),
        # fDot, fGlsy, fComplex, fHasPic, cQuickSaves, fEncrypted, fReadOnlyRecommended,
        # fWriteReservation, fLoadOverride, fFarEast and fObfuscated are all clear.
        ("flags", "H", FIB_FLAG_WHICH_TBL_STM | FIB_FLAG_EXT_CHAR),
        ("nFibBack", "H", 0x00BF),
        ("lKey", "I", 0),
        ("envr", "B", 0),
        ("fMac, fEmptySpecial, fLoadOverridePage, ...", "B", 0),
        ("reserved3", "H", 0),
        ("reserved4", "H", 0),
        # Word 97 kept the text bounds fcMin and fcMac here; older readers still use them.
        ("reserved5 (fcMin)", "I", TEXT_FC),
        ("reserved6 (fcMac)", "I", TEXT_FC + len(TEXT)),
    )
    fib_rg_w97 = record(*[(f"reserved{i}", "H", 0) for i in range(1, 14)],
                        ("lidFE", "H", LID_ENGLISH_US))
    fib_rg_lw97 = record(
        ("cbMac", "I", CB_MAC),
        ("reserved1", "I", 0),
        ("reserved2", "I", 0),
        ("ccpText", "I", len(TEXT)),
        ("ccpFtn", "I", 0),
        ("ccpHdd", "I", 0),
        ("reserved3", "I", 0),
        ("ccpAtn", "I", 0),
        ("ccpEdn", "I", 0),
        ("ccpTxbx", "I", 0),
        ("ccpHdrTxbx", "I", 0),
        # Word 97 kept the FKP page numbers and counts in reserved4..reserved9.
        ("reserved4 (pnFbpChpFirst)", "I", CHPX_FKP_PN),
        ("reserved5 (pnChpFirst)", "I", CHPX_FKP_PN),
        ("reserved6 (cpnBteChp)", "I", 1),
        ("reserved7 (pnFbpPapFirst)", "I", PAPX_FKP_PN),
        ("reserved8 (pnPapFirst)", "I", PAPX_FKP_PN),
        ("reserved9 (cpnBtePap)", "I", 1),
        *[(f"reserved{i}", "I", 0) for i in range(10, 15)],
    )
    unknown = set(table_locations) - set(FC_LCB_97_NAMES)
    if unknown:
        raise ValueError(f"not FibRgFcLcb97 pairs: {sorted(unknown)}")
    fib_rg_fc_lcb97 = b"".join(struct.pack("<II", *table_locations.get(name, (0, 0)))
                               for name in FC_LCB_97_NAMES)
    return b"".join([
        fib_base,
        record(("csw", "H", len(fib_rg_w97) // 2)), fib_rg_w97,
        record(("cslw", "H", len(fib_rg_lw97) // 4)), fib_rg_lw97,
        record(("cbRgFcLcb", "H", len(FC_LCB_97_NAMES))), fib_rg_fc_lcb97,
        record(("cswNew", "H", 0)),
    ])


def word_document_stream(table_locations):
    stream = bytearray(WORD_DOCUMENT_SIZE)

    def put(offset, data):
        if any(stream[offset:offset + len(data)]):
            raise ValueError(f"overlapping structures at {offset}")
        stream[offset:offset + len(data)] = data

    fib = file_information_block(table_locations)
    if len(fib) > TEXT_FC:
        raise ValueError("the file information block runs into the text")
    put(0, fib)
    put(TEXT_FC, TEXT)
    put(SEPX_FC, section_properties())
    put(CHPX_FKP_PN * FKP_SIZE, chpx_fkp(TEXT_FC, TEXT_FC + len(TEXT)))
    put(PAPX_FKP_PN * FKP_SIZE, papx_fkp(TEXT_FC, TEXT_FC + len(TEXT)))
    return bytes(stream)


# ---------------------------------------------------------------------------------------------
# Word document: "1Table" stream

STI_NORMAL = 0
STI_DEFAULT_PARAGRAPH_FONT = 65
ISTD_NORMAL = 0
ISTD_DEFAULT_PARAGRAPH_FONT = 10
ISTD_NIL = 0x0FFF
FIXED_STYLE_SLOTS = 15  # istd 0-14 are reserved for built-in styles; unused ones stay empty
STK_PARAGRAPH = 1
STK_CHARACTER = 2
FONT_TIMES_NEW_ROMAN = 0
HALF_POINTS_12 = 24


def xstz(text):
    """Length-prefixed UTF-16 string with a terminating NUL."""
    return u16(len(text)) + (text + "\0").encode("utf-16-le")


def lp_upx(upx):
    """A style's property exception, length-prefixed and padded to an even size."""
    return pad_to_multiple(u16(len(upx)) + upx, 2)


def style_definition(sti, stk, istd_base, istd_next, name, upxs):
    """STD with a 10-byte StdfBase (no StdfPost2000)."""
    rest = xstz(name) + b"".join(lp_upx(upx) for upx in upxs)
    size = 10 + len(rest)
    stdf_base = record(
        ("sti, fScratch, fInvalHeight, fHasUpe, fMassCopy", "H", sti),
        ("stk, istdBase", "H", stk | istd_base << 4),
        ("cupx, istdNext", "H", len(upxs) | istd_next << 4),
        ("bchUpe", "H", size),
        ("grfstd", "H", 0),
    )
    return stdf_base + rest


def style_sheet():
    """STSH: Normal and Default Paragraph Font in their fixed slots, the other slots empty."""
    stshif = record(
        ("cstd", "H", FIXED_STYLE_SLOTS),
        ("cbSTDBaseInFile", "H", 10),
        ("fStdStylenamesWritten", "H", 1),
        ("stiMaxWhenSaved", "H", 0x5B),
        ("istdMaxFixedWhenSaved", "H", FIXED_STYLE_SLOTS),
        ("nVerBuiltInNamesWhenSaved", "H", 0),
        ("ftcAsci", "h", FONT_TIMES_NEW_ROMAN),
        ("ftcFE", "h", FONT_TIMES_NEW_ROMAN),
        ("ftcOther", "h", FONT_TIMES_NEW_ROMAN),
    )
    normal = style_definition(
        STI_NORMAL, STK_PARAGRAPH, ISTD_NIL, ISTD_NORMAL, "Normal",
        [
            record(("istd", "H", ISTD_NORMAL)),  # UpxPapx: no paragraph sprms
            sprm(0x4A43, "H", HALF_POINTS_12)    # UpxChpx: sprmCHps
            + sprm(0x486D, "H", LID_ENGLISH_US),  # sprmCRgLid0_80
        ])
    default_paragraph_font = style_definition(
        STI_DEFAULT_PARAGRAPH_FONT, STK_CHARACTER, ISTD_NIL, ISTD_DEFAULT_PARAGRAPH_FONT,
        "Default Paragraph Font",
        [b""])  # UpxChpx: no character sprms
    styles = {ISTD_NORMAL: normal, ISTD_DEFAULT_PARAGRAPH_FONT: default_paragraph_font}
    rglpstd = b"".join(u16(len(styles.get(istd, b""))) + styles.get(istd, b"")
                       for istd in range(FIXED_STYLE_SLOTS))
    return u16(len(stshif)) + stshif + rglpstd


def section_table():
    """PlcfSed: one section over the whole text, its Sepx in the WordDocument stream."""
    return record(
        ("aCP[0]", "I", 0),
        ("aCP[1]", "I", len(TEXT)),
        ("aSed[0].fn", "h", 0),
        ("aSed[0].fcSepx", "i", SEPX_FC),
        ("aSed[0].fnMpr", "H", 0),
        ("aSed[0].fcMpr", "i", -1),
    )


def bin_table(fc_first, fc_lim, page_number):
    """PlcBteChpx or PlcBtePapx with one FKP page."""
    return record(
        ("aFC[0]", "I", fc_first),
        ("aFC[1]", "I", fc_lim),
        ("aPnBte[0]", "I", page_number),
    )


PANOSE_TIMES_NEW_ROMAN = bytes([2, 2, 6, 3, 5, 4, 5, 2, 3, 4])
PANOSE_SYMBOL = bytes([5, 5, 1, 2, 1, 7, 6, 2, 5, 7])
PANOSE_ARIAL = bytes([2, 11, 6, 4, 2, 2, 2, 2, 2, 4])
USB_LATIN = (0x00000003, 0, 0, 0)  # Basic Latin, Latin-1 Supplement
CSB_LATIN1 = (0x00000001, 0)
USB_PRIVATE_USE = (0, 0x10000000, 0, 0)
CSB_SYMBOL = (0x80000000, 0)
PRQ_VARIABLE = 2
FF_ROMAN = 1
FF_SWISS = 2
CHARSET_ANSI = 0
CHARSET_SYMBOL = 2
FW_NORMAL = 400


def font(name, family, charset, panose, usb, csb):
    """One SttbfFfn entry: the 1-byte length, then the FFN."""
    ffn = record(
        ("ffid: prq, fTrueType, ff", "B", PRQ_VARIABLE | 1 << 2 | family << 4),
        ("wWeight", "h", FW_NORMAL),
        ("chs", "B", charset),
        ("ixchSzAlt", "B", 0),  # no alternative name
    ) + panose + struct.pack("<4I2I", *usb, *csb) + (name + "\0").encode("utf-16-le")
    return record(("cchData", "B", len(ffn))) + ffn


def font_table():
    fonts = [
        font("Times New Roman", FF_ROMAN, CHARSET_ANSI, PANOSE_TIMES_NEW_ROMAN, USB_LATIN,
             CSB_LATIN1),
        font("Symbol", FF_ROMAN, CHARSET_SYMBOL, PANOSE_SYMBOL, USB_PRIVATE_USE, CSB_SYMBOL),
        font("Arial", FF_SWISS, CHARSET_ANSI, PANOSE_ARIAL, USB_LATIN, CSB_LATIN1),
    ]
    return record(("cData", "H", len(fonts)), ("cbExtra", "H", 0)) + b"".join(fonts)


def document_properties():
    """Dop97 (500 bytes): document-wide settings, statistics of the one empty paragraph."""
    dop_base = record(
        ("fFacingPages, fWidowControl, fPMHMainDoc, grfSuppression, fpc", "H",
         1 << 1 | 1 << 5),                      # widow control, footnotes at page bottom
        ("rncFtn, nFtn", "H", 1 << 2),          # footnotes numbered from 1
        ("fOutlineDirtySave ... fRevMarking", "H", 1 << 11),  # fHyphCapitals
        ("fBackup ... fEmbedFonts", "H", 0),
        ("copts60", "H", 0),
        ("dxaTab", "H", 720),                   # default tab stop every half inch
        ("cpgWebOpt", "H", 0),
        ("dxaHotZ", "H", 360),
        ("cConsecHypLim", "H", 0),
        ("wSpare2", "H", 0),
        ("dttmCreated", "I", 0),
        ("dttmRevised", "I", 0),
        ("dttmLastPrint", "I", 0),
        ("nRevision", "h", 1),
        ("tmEdited", "i", 0),
        ("cWords", "i", 0),
        ("cCh", "i", 0),
        ("cPg", "h", 1),
        ("cParas", "i", 1),
        ("rncEdn, nEdn", "H", 1 << 2),          # endnotes numbered from 1
        ("epc, nfcFtnRef, nfcEdnRef, fPrintFormData, fSaveFormData, fShadeFormData, ...", "H",
         3 | 2 << 6 | 1 << 12),                 # endnotes at the end in lower-case roman,
                                                # form fields shaded
        ("cLines", "i", 1),
        ("cWordsWithSubdocs", "i", 0),
        ("cChWithSubdocs", "i", 0),
        ("cPgWithSubdocs", "h", 0),
        ("cParasWithSubdocs", "i", 0),
        ("cLinesWithSubdocs", "i", 0),
        ("lKeyProtDoc", "i", 0),
        ("wvkoSaved, pctWwdSaved, zkSaved, iGutterPos", "H", 1 | 100 << 3),  # page view, 100%
    )
    dop95 = dop_base + record(("copts80", "I", 0))
    dop_typography = bytes(310)  # no East Asian line-breaking rules
    dogrid = record(
        ("xaGrid", "H", 1701),
        ("yaGrid", "H", 1984),
        ("dxaGrid", "H", 180),
        ("dyaGrid", "H", 180),
        ("dyGridDisplay, fTurnItOff", "B", 1 | 1 << 7),
        ("dxGridDisplay, fFollowMargins", "B", 1 | 1 << 7),
    )
    dop97 = dop95 + record(("adt", "H", 0)) + dop_typography + dogrid + record(
        ("lvl, fGramAllDone, fGramAllClean, fSubsetFonts, fHtmlDoc, ...", "H", 0),
        ("fHaveVersions, fAutoVersion, ...", "H", 0),
    ) + bytes(12) + record(                      # asumyi: no AutoSummary
        ("cChWS", "i", 0),
        ("cChWSWithSubdocs", "i", 0),
        ("grfDocEvents", "I", 0),
        ("fVirusPrompted, fVirusLoadSafe, KeyVirusSession30", "I", 0),
    ) + bytes(30) + record(                      # Spare
        ("reserved1", "I", 0),
        ("reserved2", "I", 0),
        ("cDBC", "i", 0),
        ("cDBCWithSubdocs", "i", 0),
        ("reserved3a", "I", 0),
        ("nfcFtnRef", "H", 0),                   # arabic
        ("nfcEdnRef", "H", 2),                   # lower-case roman
        ("hpsZoomFontPag", "H", 0),
        ("dywDispPag", "H", 0),
    )
    if len(dop97) != 500:
        raise ValueError(f"Dop97 is {len(dop97)} bytes")
    return dop97


def associated_strings():
    """SttbfAssoc: its 18 strings, all empty (no template path, no title, no author)."""
    return record(("fExtend", "H", 0xFFFF), ("cData", "H", 18), ("cbExtra", "H", 0),
                  *[(f"cchData{i}", "H", 0) for i in range(18)])


def piece_table():
    """Clx: no Prc, one Pcdt whose single piece holds the 8-bit text."""
    plc_pcd = record(
        ("aCP[0]", "I", 0),
        ("aCP[1]", "I", len(TEXT)),
        ("aPcd[0].fNoParaLast, fR1, fDirty, fR2", "H", 0),
        ("aPcd[0].fc", "I", compressed_fc(TEXT_FC)),
        ("aPcd[0].prm", "H", 0),
    )
    return record(("clxt", "B", 0x02), ("lcb", "I", len(plc_pcd))) + plc_pcd


def table_stream():
    """The "1Table" stream and the (fc, lcb) of each structure in it."""
    stream = bytearray()
    locations = {}

    def place(name, data):
        stream.extend(bytes(-len(stream) % 2))
        locations[name] = (len(stream), len(data))
        stream.extend(data)

    place("Stshf", style_sheet())
    locations["StshfOrig"] = locations["Stshf"]
    place("PlcfSed", section_table())
    place("PlcfBteChpx", bin_table(TEXT_FC, TEXT_FC + len(TEXT), CHPX_FKP_PN))
    place("PlcfBtePapx", bin_table(TEXT_FC, TEXT_FC + len(TEXT), PAPX_FKP_PN))
    place("SttbfFfn", font_table())
    place("Dop", document_properties())
    place("SttbfAssoc", associated_strings())
    place("Clx", piece_table())
    return pad_to(stream, TABLE_STREAM_SIZE), locations


# ---------------------------------------------------------------------------------------------
# Class information and summary information

COMPOBJ_UNICODE_MARKER = 0x71B239F4


def length_prefixed_ansi(text):
    return u32(len(text) + 1) + text.encode("cp1252") + b"\0"


def class_information():
    """CompObjStream naming the Word 97-2003 document class."""
    header = record(
        ("Reserved1", "I", 0xFFFE0001),
        ("Version", "I", 0x00000A03),
        ("Reserved2, first 4 bytes: -1", "i", -1),
    ) + CLSID_WORD_DOCUMENT  # Reserved2, last 16 bytes
    return b"".join([
        header,
        length_prefixed_ansi("Microsoft Office Word 97-2003 Document"),  # AnsiUserType
        length_prefixed_ansi("MSWordDoc"),                                # AnsiClipboardFormat
        length_prefixed_ansi("Word.Document.8"),                          # program id
        record(("UnicodeMarker", "I", COMPOBJ_UNICODE_MARKER),
               ("UnicodeUserType length", "I", 0),
               ("UnicodeClipboardFormat length", "I", 0),
               ("Unicode program id length", "I", 0)),
    ])


VT_I2 = 0x0002
VT_I4 = 0x0003
VT_BOOL = 0x000B
VT_LPSTR = 0x001E
VT_FILETIME = 0x0040


def typed_value(vt, value):
    """A TypedPropertyValue, padded to a multiple of 4 bytes."""
    if vt == VT_I2:
        data = struct.pack("<h", value)
    elif vt == VT_I4:
        data = struct.pack("<i", value)
    elif vt == VT_BOOL:
        data = struct.pack("<h", -1 if value else 0)
    elif vt == VT_LPSTR:
        encoded = value.encode("cp1252") + b"\0"
        data = u32(len(encoded)) + encoded
    elif vt == VT_FILETIME:
        data = struct.pack("<Q", value)
    else:
        raise ValueError(f"unsupported property type {vt:#x}")
    return pad_to_multiple(record(("Type", "H", vt), ("Padding", "H", 0)) + data, 4)


def property_set_stream(fmtid, properties, size):
    """PropertySetStream with one section; properties are (id, type, value)."""
    header_size = 8 + 8 * len(properties)
    id_offsets = []
    values = b""
    for property_id, vt, value in properties:
        id_offsets.append(struct.pack("<II", property_id, header_size + len(values)))
        values += typed_value(vt, value)
    section = (record(("Size", "I", header_size + len(values)),
                      ("NumProperties", "I", len(properties)))
               + b"".join(id_offsets) + values)
    stream_header = record(
        ("ByteOrder", "H", 0xFFFE),
        ("Version", "H", 0),
        ("SystemIdentifier: OS 5.1, Win32", "I", 0x00020105),
    ) + bytes(16) + record(("NumPropertySets", "I", 1)) + fmtid
    stream_header += record(("Offset0", "I", len(stream_header) + 4))
    return pad_to(stream_header + section, size)


def summary_information():
    return property_set_stream(FMTID_SUMMARY_INFORMATION, [
        (0x01, VT_I2, CODE_PAGE_WESTERN),        # PIDSI_CODEPAGE
        (0x02, VT_LPSTR, ""),                    # PIDSI_TITLE
        (0x03, VT_LPSTR, ""),                    # PIDSI_SUBJECT
        (0x04, VT_LPSTR, ""),                    # PIDSI_AUTHOR
        (0x05, VT_LPSTR, ""),                    # PIDSI_KEYWORDS
        (0x06, VT_LPSTR, ""),                    # PIDSI_COMMENTS
        (0x07, VT_LPSTR, "Normal.dotm"),         # PIDSI_TEMPLATE
        (0x08, VT_LPSTR, ""),                    # PIDSI_LASTAUTHOR
        (0x09, VT_LPSTR, "1"),                   # PIDSI_REVNUMBER
        (0x0A, VT_FILETIME, 0),                  # PIDSI_EDITTIME
        (0x0E, VT_I4, 1),                        # PIDSI_PAGECOUNT
        (0x0F, VT_I4, 0),                        # PIDSI_WORDCOUNT
        (0x10, VT_I4, 0),                        # PIDSI_CHARCOUNT
        (0x12, VT_LPSTR, "Microsoft Office Word"),  # PIDSI_APPNAME
        (0x13, VT_I4, 0),                        # PIDSI_DOC_SECURITY
    ], 4096)


APP_VERSION_12_0 = 12 << 16


def document_summary_information():
    return property_set_stream(FMTID_DOC_SUMMARY_INFORMATION, [
        (0x01, VT_I2, CODE_PAGE_WESTERN),        # PIDDSI_CODEPAGE
        (0x05, VT_I4, 1),                        # PIDDSI_LINECOUNT
        (0x06, VT_I4, 1),                        # PIDDSI_PARACOUNT
        (0x0B, VT_BOOL, False),                  # PIDDSI_SCALE
        (0x0F, VT_LPSTR, ""),                    # PIDDSI_COMPANY
        (0x10, VT_BOOL, False),                  # PIDDSI_LINKSDIRTY
        (0x11, VT_I4, 0),                        # PIDDSI_CCHWITHSPACES
        (0x13, VT_BOOL, False),                  # PIDDSI_SHAREDDOC
        (0x16, VT_BOOL, False),                  # PIDDSI_HYPERLINKSCHANGED
        (0x17, VT_I4, APP_VERSION_12_0),         # PIDDSI_VERSION
    ], 4096)


# ---------------------------------------------------------------------------------------------
# Compound file

SECTOR_SIZE = 512
MINI_SECTOR_SIZE = 64
MINI_STREAM_CUTOFF = 4096
ENTRIES_PER_SECTOR = SECTOR_SIZE // 4
DIRECTORY_ENTRY_SIZE = 128
HEADER_DIFAT_ENTRIES = 109

FREESECT = 0xFFFFFFFF
ENDOFCHAIN = 0xFFFFFFFE
FATSECT = 0xFFFFFFFD
NOSTREAM = 0xFFFFFFFF

TYPE_UNUSED = 0
TYPE_STREAM = 2
TYPE_ROOT = 5
COLOR_RED = 0
COLOR_BLACK = 1


def sectors_for(size, unit):
    return -(-size // unit)


def cfb_name_key(name):
    """Sibling order: shorter names first, then by upper-cased characters."""
    return len(name), name.upper()


def sibling_tree(entry_ids, names):
    """Balanced red-black tree of the root's children.

    Returns the tree's root and {entry id: (left, right, color)}. Splitting the sorted names in
    the middle leaves every leaf on one of the two deepest levels; colouring the deepest level
    red (when it is not the root) keeps the black height the same on every path.
    """
    ordered = sorted(entry_ids, key=lambda entry_id: cfb_name_key(names[entry_id]))
    links = {}
    depths = {}

    def build(items, depth):
        if not items:
            return NOSTREAM
        middle = len(items) // 2
        node = items[middle]
        depths[node] = depth
        left = build(items[:middle], depth + 1)
        right = build(items[middle + 1:], depth + 1)
        links[node] = (left, right)
        return node

    top = build(ordered, 0)
    deepest = max(depths.values())
    tree = {node: (left, right, COLOR_RED if depths[node] == deepest > 0 else COLOR_BLACK)
            for node, (left, right) in links.items()}
    return top, tree


def directory_entry(name, object_type, color, left, right, child, clsid, start, size):
    encoded_name = (name + "\0").encode("utf-16-le") if name else b""
    return pad_to(encoded_name, 64) + record(
        ("name length", "H", len(encoded_name)),
        ("object type", "B", object_type),
        ("color flag", "B", color),
        ("left sibling id", "I", left),
        ("right sibling id", "I", right),
        ("child id", "I", child),
    ) + clsid + record(
        ("state bits", "I", 0),
        ("creation time", "Q", 0),
        ("modified time", "Q", 0),
        ("starting sector", "I", start),
        ("stream size", "Q", size),
    )


def unused_directory_entry():
    return directory_entry("", TYPE_UNUSED, COLOR_RED, NOSTREAM, NOSTREAM, NOSTREAM, bytes(16),
                           0, 0)


def compound_file(streams, sector_order):
    """A version 3 compound file holding `streams`: (name, data) in directory order.

    Streams of 4,096 bytes or more get regular sectors, in the order of `sector_order`; smaller
    ones go to the mini stream. The FAT, directory, mini FAT and mini stream follow them.
    """
    contents = dict(streams)
    sectors = []   # payload of each regular sector; None until known
    fat = []       # next-sector entry of each regular sector
    starts = {}

    def allocate(data):
        first = len(sectors)
        count = sectors_for(len(data), SECTOR_SIZE)
        for index in range(count):
            sectors.append(pad_to(data[index * SECTOR_SIZE:(index + 1) * SECTOR_SIZE],
                                  SECTOR_SIZE))
            fat.append(first + index + 1 if index + 1 < count else ENDOFCHAIN)
        return first

    def reserve(count, marker=None):
        first = len(sectors)
        for index in range(count):
            sectors.append(None)
            fat.append(marker if marker is not None
                       else first + index + 1 if index + 1 < count else ENDOFCHAIN)
        return first

    for name in sector_order:
        if len(contents[name]) < MINI_STREAM_CUTOFF:
            raise ValueError(f"{name!r} belongs in the mini stream")
        starts[name] = allocate(contents[name])

    mini_stream = b""
    mini_fat = []
    for name, data in streams:
        if len(data) < MINI_STREAM_CUTOFF:
            first = len(mini_fat)
            count = sectors_for(len(data), MINI_SECTOR_SIZE)
            mini_fat.extend(first + index + 1 if index + 1 < count else ENDOFCHAIN
                            for index in range(count))
            mini_stream += pad_to_multiple(data, MINI_SECTOR_SIZE)
            starts[name] = first

    entry_count = 1 + len(streams)
    directory_sector_count = sectors_for(entry_count * DIRECTORY_ENTRY_SIZE, SECTOR_SIZE)
    fat_sector = reserve(1, FATSECT)
    directory_start = reserve(directory_sector_count)
    mini_fat += [FREESECT] * (-len(mini_fat) % ENTRIES_PER_SECTOR)
    mini_fat_start = allocate(b"".join(u32(entry) for entry in mini_fat))
    mini_stream_start = allocate(mini_stream)

    if len(fat) > ENTRIES_PER_SECTOR:
        raise ValueError("more sectors than one FAT sector maps")
    free_entries = ENTRIES_PER_SECTOR - len(fat)
    sectors[fat_sector] = b"".join(u32(entry) for entry in fat + [FREESECT] * free_entries)

    names = {entry_id: name for entry_id, (name, _data) in enumerate(streams, start=1)}
    tree_root, tree = sibling_tree(list(names), names)
    entries = [directory_entry("Root Entry", TYPE_ROOT, COLOR_BLACK, NOSTREAM, NOSTREAM,
                               tree_root, CLSID_WORD_DOCUMENT, mini_stream_start,
                               len(mini_stream))]
    for entry_id, (name, data) in enumerate(streams, start=1):
        left, right, color = tree[entry_id]
        entries.append(directory_entry(name, TYPE_STREAM, color, left, right, NOSTREAM,
                                       bytes(16), starts[name], len(data)))
    while len(entries) < directory_sector_count * SECTOR_SIZE // DIRECTORY_ENTRY_SIZE:
        entries.append(unused_directory_entry())
    directory = b"".join(entries)
    for index in range(directory_sector_count):
        sectors[directory_start + index] = directory[index * SECTOR_SIZE:
                                                     (index + 1) * SECTOR_SIZE]

    header = record(
        ("signature", "8s", bytes.fromhex("D0CF11E0A1B11AE1")),
        ("clsid", "16s", bytes(16)),
        ("minor version", "H", 0x003E),
        ("major version", "H", 0x0003),
        ("byte order", "H", 0xFFFE),
        ("sector shift", "H", 9),
        ("mini sector shift", "H", 6),
        ("reserved", "6s", bytes(6)),
        ("number of directory sectors", "I", 0),  # always 0 in version 3
        ("number of FAT sectors", "I", 1),
        ("first directory sector", "I", directory_start),
        ("transaction signature", "I", 0),
        ("mini stream cutoff size", "I", MINI_STREAM_CUTOFF),
        ("first mini FAT sector", "I", mini_fat_start),
        ("number of mini FAT sectors", "I", 1),
        ("first DIFAT sector", "I", ENDOFCHAIN),
        ("number of DIFAT sectors", "I", 0),
        ("DIFAT[0]", "I", fat_sector),
        *[(f"DIFAT[{i}]", "I", FREESECT) for i in range(1, HEADER_DIFAT_ENTRIES)],
    )
    assert len(header) == SECTOR_SIZE
    return header + b"".join(sectors)


# ---------------------------------------------------------------------------------------------


def blank_document():
    table, table_locations = table_stream()
    return compound_file([
        ("Data", bytes(DATA_STREAM_SIZE)),
        ("1Table", table),
        ("WordDocument", word_document_stream(table_locations)),
        ("\x05SummaryInformation", summary_information()),
        ("\x05DocumentSummaryInformation", document_summary_information()),
        ("\x01CompObj", class_information()),
    ], sector_order=["WordDocument", "Data", "1Table", "\x05SummaryInformation",
                     "\x05DocumentSummaryInformation"])


def main(argv):
    if len(argv) != 2:
        print(f"usage: {argv[0]} OUTPUT", file=sys.stderr)
        return 2
    with open(argv[1], "wb") as output:
        output.write(blank_document())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
