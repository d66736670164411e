#!/usr/bin/python3
"""Reads .docx files with python-docx, an independent reader, and prints what it sees as JSON:
{"path": {"body": [...paragraph texts, table cells included], "headers": [...], "footers": [...],
"inline_pictures": n, "footnotes": [...], "endnotes": [...], "comments": [...]}} or
{"path": {"error": "..."}}. The notes and comments are the paragraph texts of those parts as
python-docx's package hands them over (it has no object model for them)."""
import json
import sys

import docx
from docx.oxml import parse_xml
from docx.oxml.ns import qn


def cell_texts(table, out):
    for row in table.rows:
        for cell in row.cells:
            out.extend(p.text for p in cell.paragraphs)
            for inner in cell.tables:
                cell_texts(inner, out)


def part_paragraphs(document, reltype_end):
    for rel in document.part.rels.values():
        if rel.is_external or not rel.reltype.endswith(reltype_end):
            continue
        root = parse_xml(rel.target_part.blob)
        return ["".join(t.text or "" for t in p.iter(qn("w:t"))) for p in root.iter(qn("w:p"))]
    return []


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
            "inline_pictures": len(d.inline_shapes),
            "footnotes": part_paragraphs(d, "/footnotes"),
            "endnotes": part_paragraphs(d, "/endnotes"),
            "comments": part_paragraphs(d, "/comments")}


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
