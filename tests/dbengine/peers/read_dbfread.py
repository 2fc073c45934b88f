#!/usr/bin/python3
"""Prints a dBASE table's fields and records as read by python3-dbfread, in the peer tests'
canonical form: "F name type length decimals" lines, then "R value|value|..." lines with text
decoded from Shift-JIS and trailing zero bytes and blanks dropped."""
import sys
import dbfread

table = dbfread.DBF(sys.argv[1], raw=True)
for f in table.fields:
    print("F %s %s %d %d" % (f.name, f.type, f.length, f.decimal_count))
types = {f.name: f.type for f in table.fields}
for record in table:
    values = []
    for name, raw in record.items():
        text = raw.decode("cp932").rstrip("\x00 ")
        values.append("%.1f" % float(text) if types[name] == "N" else text)
    print("R " + "|".join(values))
