#!/usr/bin/python3
"""Prints the tables openpyxl reads from workbooks, with the header cells they sit under, as JSON.

usage: read_tables.py FILE...
Output: {FILE: [{"sheet", "name", "ref", "columns": [names], "headers": [header cell texts],
        "labels": [totals row labels]}]}, or {FILE: {"error": text}}.
"""
import json
import sys

import openpyxl
from openpyxl.utils import range_boundaries


def read(path):
    wb = openpyxl.load_workbook(path)
    tables = []
    for ws in wb.worksheets:
        for t in ws.tables.values():
            c1, r1, c2, _ = range_boundaries(t.ref)
            headers = [ws.cell(r1, c).value for c in range(c1, c2 + 1)]
            tables.append({"sheet": ws.title, "name": t.displayName, "ref": t.ref,
                           "columns": [c.name for c in t.tableColumns],
                           "headers": [None if h is None else str(h) for h in headers],
                           "labels": [c.totalsRowLabel for c in t.tableColumns]})
    return tables


def main():
    result = {}
    for path in sys.argv[1:]:
        try:
            result[path] = read(path)
        except Exception as e:  # reported per file: the caller decides what a failure means
            result[path] = {"error": "%s: %s" % (type(e).__name__, e)}
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
