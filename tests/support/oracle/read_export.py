"""Reads an exported XML, JSON or HTML file with an independent parser and
prints what it holds, one value per line, framed so that any text survives:

    <row>\t<name length>\t<name>\t<kind>\t<text length>\t<text>\n

Lengths count UTF-8 bytes (lone surrogates encoded as they are). Kinds:
s string, n number, b boolean, z null, j embedded JSON (compact), and the
markers root, record, array and encoding (row -1) that describe the file.

Usage: read_export.py FORMAT FILE [CODEC]
FORMAT: xml-child | xml-attr | json-named | json-array | json-onebyone |
json-lines | html. CODEC: the Python codec of the file for JSON (the XML and
HTML parsers find the encoding themselves, as a reader would).
"""
import json
import sys


def emit(row, name, kind, text):
    n = name.encode('utf-8', 'surrogatepass')
    t = text.encode('utf-8', 'surrogatepass')
    sys.stdout.buffer.write(b'%d\t%d\t' % (row, len(n)) + n + b'\t' + kind.encode() +
                            b'\t%d\t' % len(t) + t + b'\n')


def json_value(row, name, v):
    if v is None:
        emit(row, name, 'z', '')
    elif isinstance(v, bool):
        emit(row, name, 'b', 'true' if v else 'false')
    elif isinstance(v, (int, float)):
        emit(row, name, 'n', json.dumps(v))
    elif isinstance(v, str):
        emit(row, name, 's', v)
    else:
        emit(row, name, 'j', json.dumps(v, ensure_ascii=False, separators=(',', ':')))


def json_records(records):
    for r, rec in enumerate(records):
        emit(r, '', 'record', '')
        for name, v in rec.items():
            json_value(r, name, v)


def main():
    fmt, path = sys.argv[1], sys.argv[2]
    codec = sys.argv[3] if len(sys.argv) > 3 else 'utf-8-sig'
    if fmt.startswith('xml'):
        import xml.etree.ElementTree as ET
        root = ET.parse(path).getroot()
        emit(-1, root.tag, 'root', '')
        for r, rec in enumerate(root):
            emit(r, rec.tag, 'record', '')
            items = rec.attrib.items() if fmt == 'xml-attr' else [(c.tag, c.text or '') for c in rec]
            for name, text in items:
                emit(r, name, 's', text)
    elif fmt.startswith('json'):
        with open(path, 'rb') as f:
            text = f.read().decode(codec, 'surrogatepass')
        load = json.loads
        if fmt == 'json-lines':
            lines = text.split('\r\n')
            if lines[-1] != '':
                raise SystemExit('the last line does not end with CR LF')
            json_records([load(line) for line in lines[:-1]])
        elif fmt == 'json-onebyone':
            json_records(load('[' + text + ']'))
        elif fmt == 'json-array':
            json_records(load(text))
        else:
            (name, records), = load(text).items()
            emit(-1, name, 'array', '')
            json_records(records)
    elif fmt == 'html':
        import html5lib
        with open(path, 'rb') as f:
            parser = html5lib.HTMLParser(namespaceHTMLElements=False)
            doc = parser.parse(f)
        emit(-1, 'encoding', 'encoding', parser.documentEncoding or '')
        for r, tr in enumerate(doc.iter('tr')):
            for c, td in enumerate(tr.iter('td')):
                emit(r, str(c), 's', ''.join(td.itertext()))
    else:
        raise SystemExit('unknown format ' + fmt)


main()
