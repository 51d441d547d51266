#!/usr/bin/env python3
"""Writes a small Word 97-2003 document that holds one paragraph of text.

Usage: word_document_with_text.py OUTPUT TEXT

The document is the built-in blank document's layout with TEXT (Windows-1252, at most a few
hundred characters) in place of its empty paragraph, made by the blank document's own generator.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res",
                                "blank_document"))
import make_blank_document as blank  # noqa: E402


def main(argv):
    if len(argv) != 3:
        print(f"usage: {argv[0]} OUTPUT TEXT", file=sys.stderr)
        return 2
    text = argv[2].encode("cp1252") + b"\r"
    # The text must end before the section properties and the FKP pages that follow it.
    blank.TEXT = text
    blank.SEPX_FC = blank.TEXT_FC + len(text) + (len(text) % 2)
    if blank.SEPX_FC + 64 > blank.CHPX_FKP_PN * blank.FKP_SIZE:
        print("the text is too long", file=sys.stderr)
        return 2
    with open(argv[1], "wb") as output:
        output.write(blank.blank_document())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
