#!/usr/bin/python3
"""Reads .docx files with python-docx, an independent reader, and prints what it sees as JSON:
{"path": {"body": [...paragraph texts, table cells included], "headers": [...], "footers": [...],
"inline_pictures": n}} or {"path": {"error": "..."}}."""
import json
import sys

import docx


def cell_texts(table, out):
    for row in table.rows:
        for cell in row.cells:
            out.extend(p.text for p in cell.paragraphs)
            for inner in cell.tables:
                cell_texts(inner, out)


def read(path):
    d = docx.Document(path)
    body = [p.text for p in d.paragraphs]
    for t in d.tables:
        cell_texts(t, body)
    headers, footers = [], []
    for s in d.sections:
        for part, out in ((s.header, headers), (s.footer, footers)):
            if not part.is_linked_to_previous:
                out.extend(p.text for p in part.paragraphs)
    return {"body": body, "headers": headers, "footers": footers,
            "inline_pictures": len(d.inline_shapes)}


def main():
    result = {}
    for path in sys.argv[1:]:
        try:
            result[path] = read(path)
        except Exception as e:  # report, do not stop: the test decides
            result[path] = {"error": f"{type(e).__name__}: {e}"}
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
