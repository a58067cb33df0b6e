#!/usr/bin/python3
"""Independent reader for the .xls tests, built on xlrd.

dump <file> [head] [tail]
    One line per sheet: S<TAB>name<TAB>rows<TAB>columns, followed by one line
    per non-empty cell of the first `head` and the last `tail` rows (all rows
    by default): C<TAB>row<TAB>col<TAB>value, the value as JSON (text as a
    JSON string, numbers as JSON numbers).
substreams <file>
    One line per sheet: name<TAB>sha256 of its BIFF substream, with the INDEX
    record's stream positions left out (they follow the sheet to its place).
"""
import hashlib
import json
import struct
import sys

import xlrd
from xlrd import compdoc


def cell_json(cell):
    if cell.ctype == xlrd.XL_CELL_TEXT:
        return json.dumps(cell.value, ensure_ascii=False)
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        return repr(float(cell.value))
    return json.dumps([cell.ctype, cell.value], ensure_ascii=False)


def dump(path, head=None, tail=None):
    book = xlrd.open_workbook(path, on_demand=True)
    for index in range(book.nsheets):
        sheet = book.get_sheet(index)
        print("S\t%s\t%d\t%d" % (sheet.name, sheet.nrows, sheet.ncols))
        rows = range(sheet.nrows)
        if head is not None:
            rows = sorted(set(range(min(head, sheet.nrows))) |
                          set(range(max(0, sheet.nrows - tail), sheet.nrows)))
        for r in rows:
            for c, cell in enumerate(sheet.row(r)):
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    print("C\t%d\t%d\t%s" % (r, c, cell_json(cell)))
        book.unload_sheet(index)


def substreams(path):
    doc = compdoc.CompDoc(open(path, "rb").read())
    stream = doc.get_named_stream("Workbook")
    pos = 0
    sheets = []
    while pos < len(stream):
        rtype, length = struct.unpack("<HH", stream[pos:pos + 4])
        data = stream[pos + 4:pos + 4 + length]
        if rtype == 0x0085:
            cch, high = data[6], data[7] & 1
            raw = data[8:8 + cch * (2 if high else 1)]
            name = raw.decode("utf-16-le") if high else raw.decode("latin-1")
            sheets.append((name, struct.unpack("<I", data[:4])[0]))
        pos += 4 + length
        if rtype == 0x000A:
            break
    for name, start in sheets:
        digest = hashlib.sha256()
        pos, depth = start, 0
        while True:
            rtype, length = struct.unpack("<HH", stream[pos:pos + 4])
            record = stream[pos:pos + 4 + length]
            if rtype == 0x020B:
                record = record[:4] + record[8:16]  # rows only
            digest.update(record)
            pos += 4 + length
            if rtype == 0x0809:
                depth += 1
            elif rtype == 0x000A:
                depth -= 1
                if depth == 0:
                    break
        print("%s\t%s" % (name, digest.hexdigest()))


if __name__ == "__main__":
    if sys.argv[1] == "dump":
        extra = [int(a) for a in sys.argv[3:5]]
        dump(sys.argv[2], *extra)
    else:
        substreams(sys.argv[2])
