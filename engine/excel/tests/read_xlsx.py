#!/usr/bin/python3
"""Prints what openpyxl reads from workbooks, as JSON.

usage: read_xlsx.py [--tables] FILE...
Output: {FILE: {"sheets": [names], "cells": {sheet: {"A1": {"v": value, "t": data_type,
        "b": bold, "i": italic, "u": underline, "s": strike, "sz": size, "name": font name,
        "color": "AARRGGBB" or null}}}}}, or {FILE: {"error": text}} for a file openpyxl cannot read.
With --tables, the tables and the header cells they sit under instead:
        {FILE: [{"sheet", "name", "ref", "columns": [names], "headers": [header cell texts],
        "labels": [totals row labels]}]}.
"""
import json
import sys

import openpyxl
from openpyxl.utils import range_boundaries


def font_of(cell):
    f = cell.font
    color = None
    if f is not None and f.color is not None and f.color.type == "rgb":
        color = f.color.rgb
    return {"b": bool(f.b), "i": bool(f.i), "u": f.u, "s": bool(f.strike),
            "sz": float(f.sz) if f.sz is not None else None, "name": f.name, "color": color}


def read_cells(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": wb.sheetnames, "cells": {}}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                v = c.value
                if not isinstance(v, (str, int, float, bool)):
                    v = str(v)
                entry = {"v": v, "t": c.data_type}
                entry.update(font_of(c))
                cells[c.coordinate] = entry
        out["cells"][ws.title] = cells
    return out


def read_tables(path):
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
    paths = sys.argv[1:]
    read = read_cells
    if paths and paths[0] == "--tables":
        read, paths = read_tables, paths[1:]
    result = {}
    for path in paths:
        try:
            result[path] = read(path)
        except Exception as e:  # reported per file: the caller decides what a failure means
            result[path] = {"error": "%s: %s" % (type(e).__name__, e)}
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
