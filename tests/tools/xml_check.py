#!/usr/bin/env python3
"""Parses an XML file with Python's ElementTree, a parser independent of the program.

Usage: xml_check.py FILE

Exits non-zero, with the parser's message on standard error, when the file is not well-formed.
Otherwise prints, in UTF-8, one line per namespace declaration in document order:

  ns <TAB> prefix (empty for the default namespace) <TAB> URI

and then one line per element in document order:

  el <TAB> depth (0 for the root) <TAB> {URI}name <TAB> text before its first child
     <TAB> attribute=value ... (one field per attribute, in document order)

Backslashes, tabs, carriage returns and line feeds inside fields are written as \\\\, \\t, \\r, \\n.
"""

import sys
import xml.etree.ElementTree as ElementTree


def _field(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r")
            .replace("\n", "\\n"))


def _walk(element, depth, lines):
    fields = ["el", str(depth), _field(element.tag), _field(element.text or "")]
    fields.extend(_field(name) + "=" + _field(value) for name, value in element.attrib.items())
    lines.append("\t".join(fields))
    for child in element:
        _walk(child, depth + 1, lines)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: xml_check.py FILE\n")
        return 2
    path = sys.argv[1]
    lines = []
    try:
        for _, (prefix, uri) in ElementTree.iterparse(path, events=("start-ns",)):
            lines.append("\t".join(["ns", _field(prefix), _field(uri)]))
        _walk(ElementTree.parse(path).getroot(), 0, lines)
    except (ElementTree.ParseError, OSError) as error:
        sys.stderr.write("%s\n" % error)
        return 1
    sys.stdout.buffer.write(("\n".join(lines) + "\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
