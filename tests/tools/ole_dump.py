#!/usr/bin/env python3
"""Reads a compound file with olefile, a reader independent of the program's own.

Usage: ole_dump.py FILE OUTDIR

Exits non-zero on any defect or warning olefile reports. Otherwise prints the root entry's class
id on the first line, then one line per stream in directory-walk order: the stream's path (entry
names joined with "/", as UTF-8, control characters kept), a tab, its size, a tab, and the name
of the file in OUTDIR that holds its bytes.
"""

import logging
import os
import sys

import olefile


class _Collector(logging.Handler):
    """Keeps every warning olefile logs, so that none passes unnoticed."""

    def __init__(self):
        super().__init__(logging.WARNING)
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage())


def _walk(ole):
    """Yields (names, entry) for every stream, depth first, children in olefile's order."""
    pending = [([], ole.root)]
    while pending:
        names, entry = pending.pop()
        if entry.entry_type == olefile.STGTY_STREAM:
            yield names, entry
            continue
        for kid in reversed(entry.kids):
            pending.append((names + [kid.name], kid))


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: ole_dump.py FILE OUTDIR\n")
        return 2
    path, outdir = argv[1], argv[2]
    collector = _Collector()
    logger = logging.getLogger("olefile")
    logger.setLevel(logging.WARNING)
    logger.addHandler(collector)

    lines = []
    try:
        ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
        lines.append(ole.root.clsid)
        for number, (names, entry) in enumerate(_walk(ole)):
            for name in names:
                if any(c in name for c in "\t\r\n/"):
                    raise ValueError("entry name cannot be listed: %r" % name)
            data = ole.openstream(names).read()
            if len(data) != entry.size:
                raise ValueError("stream %r gave %d bytes of %d" % (names, len(data), entry.size))
            file_name = "%d.bin" % number
            with open(os.path.join(outdir, file_name), "wb") as out:
                out.write(data)
            lines.append("%s\t%d\t%s" % ("/".join(names), entry.size, file_name))
        ole.close()
    except Exception as error:  # every failure of the reader is a finding
        sys.stderr.write("olefile refused %s: %s: %s\n" % (path, type(error).__name__, error))
        return 1

    issues = [message for _, message in ole.parsing_issues] + collector.messages
    if issues:
        sys.stderr.write("olefile found defects in %s: %s\n" % (path, "; ".join(issues)))
        return 1
    sys.stdout.buffer.write("".join(line + "\n" for line in lines).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
