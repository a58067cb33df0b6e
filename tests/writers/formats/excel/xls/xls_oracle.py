#!/usr/bin/python3
"""Independent reader for the .xls tests, built on xlrd.

dump <file> [head] [tail]
    One line per sheet: S<TAB>name<TAB>rows<TAB>columns, followed by one line
    per non-empty cell of the first `head` and the last `tail` rows (all rows
    by default): C<TAB>row<TAB>col<TAB>value, the value as JSON (text as a
    JSON string, numbers as JSON numbers).
structure <file>
    Checks the lookup records Excel relies on and xlrd ignores: every INDEX
    entry points at a DBCELL, every DBCELL at its ROW records and each row's
    first cell, every EXTSST entry at the string it indexes. Prints "ok" or
    the faults found, one a line.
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


def records(stream, start):
    """(position, type, data) of one substream, nested ones included."""
    pos, depth = start, 0
    while True:
        rtype, length = struct.unpack("<HH", stream[pos:pos + 4])
        yield pos, rtype, stream[pos + 4:pos + 4 + length]
        pos += 4 + length
        if rtype == 0x0809:
            depth += 1
        elif rtype == 0x000A:
            depth -= 1
            if depth == 0:
                return


def record_at(stream, pos):
    rtype, length = struct.unpack("<HH", stream[pos:pos + 4])
    return rtype, stream[pos + 4:pos + 4 + length]


def structure(path):
    doc = compdoc.CompDoc(open(path, "rb").read())
    stream = doc.get_named_stream("Workbook")
    faults = []
    globals_ = list(records(stream, 0))
    starts = [struct.unpack("<I", d[:4])[0] for _, t, d in globals_ if t == 0x0085]
    # EXTSST: each entry names the stream position of a string start.
    sst_positions = set()
    strings, sst_at = 0, None
    for i, (pos, rtype, data) in enumerate(globals_):
        if rtype == 0x00FC:
            sst_at = i
    if sst_at is not None:
        group = [globals_[sst_at]]
        for rec in globals_[sst_at + 1:]:
            if rec[1] != 0x003C:
                break
            group.append(rec)
        strings = struct.unpack("<I", group[0][2][4:8])[0]
        # walk the strings
        k, off = 0, 8
        def need(n):
            nonlocal k, off
            out = b""
            while n:
                if off == len(group[k][2]):
                    k, off = k + 1, 0
                step = min(n, len(group[k][2]) - off)
                out += group[k][2][off:off + step]
                off += step
                n -= step
            return out
        for _ in range(strings):
            if off == len(group[k][2]):
                k, off = k + 1, 0
            sst_positions.add((group[k][0] + 4 + off, 4 + off))
            cch, flags = struct.unpack("<HB", need(3))
            runs = struct.unpack("<H", need(2))[0] if flags & 8 else 0
            ext = struct.unpack("<I", need(4))[0] if flags & 4 else 0
            high = flags & 1
            while cch:
                if off == len(group[k][2]):
                    k, off = k + 1, 1
                    high = group[k][2][0] & 1
                fit = min(cch, (len(group[k][2]) - off) // (2 if high else 1))
                off += fit * (2 if high else 1)
                cch -= fit
            need(runs * 4 + ext)
        ext = [d for _, t, d in globals_ if t == 0x00FF]
        if not ext:
            faults.append("no EXTSST")
        else:
            d = ext[0]
            step = struct.unpack("<H", d[:2])[0]
            entries = [struct.unpack("<IHH", d[2 + 8 * i:10 + 8 * i]) for i in range((len(d) - 2) // 8)]
            if strings and len(entries) != (strings + step - 1) // step:
                faults.append("EXTSST has %d entries for %d strings of %d" % (len(entries), strings, step))
            for ib, cb, _ in entries:
                if (ib, cb) not in sst_positions:
                    faults.append("EXTSST entry %d/%d is not a string start" % (ib, cb))
    for start in starts:
        recs = list(records(stream, start))
        index = [d for _, t, d in recs if t == 0x020B]
        if not index:
            continue
        d = index[0]
        ibxf = struct.unpack("<I", d[12:16])[0]
        if ibxf and record_at(stream, ibxf)[0] != 0x0055:
            faults.append("sheet at %d: INDEX does not point at DEFCOLWIDTH" % start)
        for i in range((len(d) - 16) // 4):
            at = struct.unpack("<I", d[16 + 4 * i:20 + 4 * i])[0]
            rtype, db = record_at(stream, at)
            if rtype != 0x00D7:
                faults.append("sheet at %d: INDEX entry %d points at record %x" % (start, i, rtype))
                continue
            first_row = at - struct.unpack("<I", db[:4])[0]
            rtype, row = record_at(stream, first_row)
            if rtype != 0x0208:
                faults.append("sheet at %d: DBCELL at %d does not point at a ROW" % (start, at))
                continue
            cell = first_row + 4 + len(row)
            nrows = (len(db) - 4) // 2
            # ROW records of the block follow one another; cell offsets chain.
            row_numbers = []
            p = first_row
            for _ in range(nrows):
                rtype, r = record_at(stream, p)
                row_numbers.append(struct.unpack("<H", r[:2])[0])
                p += 4 + len(r)
            for j in range(nrows):
                off = struct.unpack("<H", db[4 + 2 * j:6 + 2 * j])[0]
                cell += off
                rtype, c = record_at(stream, cell)
                if struct.unpack("<H", c[:2])[0] != row_numbers[j]:
                    faults.append("sheet at %d: DBCELL at %d, row %d: offset misses the row's first cell" % (start, at, j))
                    break
    print("\n".join(faults) if faults else "ok")


if __name__ == "__main__":
    if sys.argv[1] == "dump":
        extra = [int(a) for a in sys.argv[3:5]]
        dump(sys.argv[2], *extra)
    elif sys.argv[1] == "structure":
        structure(sys.argv[2])
    else:
        substreams(sys.argv[2])
