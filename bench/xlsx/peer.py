# Benchmark peers in Python: the benchmark table's rows, read as freebcp's
# tab-separated character output on standard input, written to an .xlsx file
# by python3-xlsxwriter in constant_memory mode or python3-openpyxl in
# write-only mode. Numeric columns (the first four) become numbers, the rest
# text, an empty field no cell; a header row comes first.
# Usage: python3 peer.py xlsxwriter|openpyxl OUTPUT.xlsx < rows.txt
import sys

NAMES = ['id', 'big', 'amount', 'ratio', 'name', 'code', 'stamp', 'day', 'flag', 'guid', 'bin', 'memo']
NUMERIC = 4


def rows():
    for line in sys.stdin:
        fields = line.rstrip('\r\n').split('\t')
        yield [(float(v) if i < NUMERIC else v) if v != '' else None for i, v in enumerate(fields)]


def with_xlsxwriter(path):
    import xlsxwriter
    book = xlsxwriter.Workbook(path, {'constant_memory': True})
    sheet = book.add_worksheet('Data')
    sheet.write_row(0, 0, NAMES)
    r = 1
    for values in rows():
        for c, v in enumerate(values):
            if v is None:
                continue
            if c < NUMERIC:
                sheet.write_number(r, c, v)
            else:
                sheet.write_string(r, c, v)
        r += 1
    book.close()


def with_openpyxl(path):
    import openpyxl
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet('Data')
    sheet.append(NAMES)
    for values in rows():
        sheet.append(values)
    book.save(path)


if __name__ == '__main__':
    {'xlsxwriter': with_xlsxwriter, 'openpyxl': with_openpyxl}[sys.argv[1]](sys.argv[2])
