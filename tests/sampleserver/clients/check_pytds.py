#!/usr/bin/env python3
"""Reads table Fidelity (see fidelity.sql) through pytds and compares every
value with what is stored. Exit status 0 when all match, 1 with a list of
differences otherwise, 77 when pytds is not installed.
Usage: check_pytds.py HOST PORT USER PASSWORD DATABASE"""
import datetime as dt
import sys
import uuid
from decimal import Decimal

try:
    import pytds
except ImportError:
    print("pytds not installed")
    sys.exit(77)

tz = lambda minutes: dt.timezone(dt.timedelta(minutes=minutes))

# pytds has microsecond resolution: 100 ns digits are cut, not rounded.
EXPECTED = {
    1: dict(c_bigint=1234567890123, c_int=42, c_smallint=-7, c_tinyint=9, c_bit=False,
            c_dec=Decimal("12345.67"), c_num=Decimal("3.1416"), c_money=Decimal("19.9900"),
            c_smallmoney=Decimal("5.2500"), c_float=0.125, c_real=2.5, c_char="abc  ",
            c_varchar="café crème", c_varcharmax="short max", c_nchar="Zö  ", c_nvarchar="Ünïcødé ✓ 😀",
            c_nvarcharmax="max ✓", c_text="old text", c_ntext="old ntext ✓", c_binary=b"\x01\x02\x03\x04",
            c_varbinary=b"\xde\xad\xbe\xef", c_varbinarymax=b"\x00\xff", c_image=b"\xff\x00",
            c_date=dt.date(2024, 2, 29), c_time=dt.time(13, 45, 30, 123456),
            c_datetime=dt.datetime(2024, 5, 1, 13, 45, 30, 997000),
            c_datetime2=dt.datetime(2024, 5, 1, 13, 45, 30, 123456),
            c_smalldatetime=dt.datetime(2024, 5, 1, 13, 45),
            c_dto=dt.datetime(2024, 5, 1, 13, 45, 0, 123456, tzinfo=tz(120)),
            c_guid=uuid.UUID("6f9619ff-8b86-d011-b42d-00c04fc964ff"), c_xml="<a>ü</a>"),
    2: None,  # every column but id is NULL
    3: dict(c_bigint=9223372036854775807, c_int=-2147483648, c_smallint=-32768, c_tinyint=255, c_bit=True,
            c_dec=Decimal("-9999999999999.99"), c_num=Decimal("999999.9999"),
            c_money=Decimal("-922337203685.4775"), c_smallmoney=Decimal("-214748.3648"),
            c_float=-1.5e300, c_real=-3.25e38, c_char="abcde", c_varchar="x",
            c_varcharmax="long " + "0" * 12000, c_nchar="wxyz", c_nvarchar="",
            c_nvarcharmax="wide ✓ " + "0" * 14000, c_text="", c_ntext="", c_binary=b"\xff\xff\xff\xff",
            c_varbinary=b"", c_varbinarymax=b"\x00" * 9000, c_image=b"",
            c_date=dt.date(1, 1, 1), c_time=dt.time(0, 0), c_datetime=dt.datetime(1753, 1, 1),
            c_datetime2=dt.datetime(9999, 12, 31, 23, 59, 59, 999999),
            c_smalldatetime=dt.datetime(1900, 1, 1),
            c_dto=dt.datetime(1, 1, 1, 0, 0, tzinfo=tz(-14 * 60)),
            c_guid=uuid.UUID(int=0), c_xml=""),
}


def same(column, got, want):
    if column == "c_real" and isinstance(got, float) and want is not None:
        return abs(got - want) <= abs(want) * 1e-7
    if column == "c_dto" and got is not None and want is not None:
        return got == want and got.utcoffset() == want.utcoffset()
    return type(got) == type(want) and got == want if want is not None else got is None


def main():
    host, port, user, password, database = sys.argv[1:6]
    problems = []
    with pytds.connect(server=host, port=int(port), user=user, password=password, database=database,
                       autocommit=True, login_timeout=10) as conn:
        cur = conn.cursor()
        cur.execute("select * from Fidelity order by id")
        names = [d[0] for d in cur.description]
        rows = cur.fetchall()
    if [r[0] for r in rows] != [1, 2, 3]:
        problems.append("ids: %r" % [r[0] for r in rows])
    for row in rows:
        want = EXPECTED.get(row[0])
        for name, got in zip(names[1:], row[1:]):
            expected = None if want is None else want[name]
            if not same(name, got, expected):
                problems.append("row %s %s: got %.120r want %.120r" % (row[0], name, got, expected))
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
