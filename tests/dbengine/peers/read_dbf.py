#!/usr/bin/python3
"""Prints a dBASE table as read by python3-dbf, in the peer tests' canonical form (see
read_dbfread.py)."""
import sys
import dbf

table = dbf.Table(sys.argv[1], codepage="cp932")
table.open(dbf.READ_ONLY)
for name in table.field_names:
    info = table.field_info(name)
    print("F %s %s %d %d" % (name, chr(info[0]), info[1], info[2]))
for record in table:
    values = []
    for name in table.field_names:
        value = record[name]
        if isinstance(value, str):
            values.append(value.rstrip("\x00 "))
        elif isinstance(value, float) or isinstance(value, int):
            values.append("%.1f" % value)
        else:
            values.append(value.strftime("%Y%m%d"))
    print("R " + "|".join(values))
table.close()
