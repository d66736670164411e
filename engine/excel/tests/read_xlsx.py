#!/usr/bin/python3
"""Prints what openpyxl reads from workbooks, as JSON.

usage: read_xlsx.py FILE...
Output: {FILE: {"sheets": [names], "cells": {sheet: {"A1": {"v": value, "t": data_type,
        "b": bold, "i": italic, "u": underline, "s": strike, "sz": size, "name": font name,
        "color": "AARRGGBB" or null}}}}}, or {FILE: {"error": text}} for a file openpyxl cannot read.
"""
import json
import sys

import openpyxl


def font_of(cell):
    f = cell.font
    color = None
    if f is not None and f.color is not None and f.color.type == "rgb":
        color = f.color.rgb
    return {"b": bool(f.b), "i": bool(f.i), "u": f.u, "s": bool(f.strike),
            "sz": float(f.sz) if f.sz is not None else None, "name": f.name, "color": color}


def read(path):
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
