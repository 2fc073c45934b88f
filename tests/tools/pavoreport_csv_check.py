#!/usr/bin/env python3
"""Reads the class report's spreadsheet back with the csv module (UTF-8 with BOM, and the
Shift-JIS variant) and checks it against the grade tables read with dbfread: one row per record,
the same figures. Usage:
pavoreport_csv_check.py UTF8.csv SJIS.csv PASSMARK DIR LABEL [DIR LABEL]..."""
import csv
import os
import sys

from dbfread import DBF

HEADER = ["生徒", "クラス", "コース番号", "コース名", "日付", "開始", "終了", "所要秒数", "出題数", "正解数",
          "正解率", "合格", "結果"]


def read_csv(path, encoding):
    with open(path, encoding=encoding, newline="") as f:
        return list(csv.reader(f))


def titles(directory):
    courses = []
    with open(os.path.join(directory, "PAVO.TIT"), encoding="cp932") as f:
        for line in f:
            if line.startswith("タイトル"):
                courses.append(line.split("＝", 1)[1].split(",")[0])
    return courses


def seconds(text):
    h, m, s = (int(part) for part in text.split(":"))
    return h * 3600 + m * 60 + s


def expected_rows(directory, label, pass_mark):
    course_titles = titles(directory)
    rows = []
    for record in DBF(os.path.join(directory, "SEITODB.DBF"), encoding="cp932"):
        results = record["kekka"].rstrip(" ")
        correct, wrong = results.count("o"), results.count("x")
        percent = 100 * correct // (correct + wrong) if correct + wrong else 0
        duration = (seconds(record["etime"]) - seconds(record["stime"])) % 86400
        rows.append([record["name"], label, record["id"], course_titles[int(record["id"]) - 1],
                     record["date"].replace(".", "-"), record["stime"], record["etime"], str(duration),
                     str(correct + wrong), str(correct), str(percent), "合格" if percent >= pass_mark else "不合格",
                     results])
    return rows


def main():
    utf8_path, sjis_path, pass_mark = sys.argv[1], sys.argv[2], int(sys.argv[3])
    pairs = sys.argv[4:]
    failures = []
    with open(utf8_path, "rb") as f:
        if not f.read(3) == b"\xef\xbb\xbf":
            failures.append("no byte order mark")
    rows = read_csv(utf8_path, "utf-8-sig")
    if read_csv(sjis_path, "cp932") != rows:
        failures.append("the Shift-JIS spreadsheet holds other rows")
    if rows[0] != HEADER:
        failures.append("header %s" % rows[0])
    expected = []
    for i in range(0, len(pairs), 2):
        expected += expected_rows(pairs[i], pairs[i + 1], pass_mark)
    if sorted(rows[1:]) != sorted(expected):
        failures.append("rows differ:\n  got      %s\n  expected %s" % (sorted(rows[1:]), sorted(expected)))
    if len(rows) - 1 != len(expected):
        failures.append("%d rows for %d records" % (len(rows) - 1, len(expected)))
    for failure in failures:
        print("FAIL:", failure)
    print("%d rows, %d checks failed" % (len(rows) - 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
