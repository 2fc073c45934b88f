#!/usr/bin/python3
"""Writes a small table with python3-dbf for the engine to read: character, numeric and date
fields, Shift-JIS text, and one record marked deleted."""
import datetime
import sys
import dbf

table = dbf.Table(sys.argv[1], "name C(31); id C(3); score N(5,1); day D", codepage="cp932",
                  dbf_type="db3")
table.open(dbf.READ_WRITE)
rows = [("山田　花子", "01", 12.5, datetime.date(1996, 4, 1)),
        ("Smith", "02", 99.0, datetime.date(2000, 12, 31)),
        ("ソニー表", "03", -3.5, datetime.date(1999, 1, 2))]
for row in rows:
    table.append(row)
dbf.delete(table[1])
table.close()
