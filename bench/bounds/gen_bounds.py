#!/usr/bin/python3
"""Generates the growth cases of bench/bounds at a given size factor: documents whose one text
body, run or cell grows with the factor, a rule file per case, and a big rule list.

    gen_bounds.py OUT_DIR FACTOR [--base-scale S]

Every case is written as OUT_DIR/<case>/{input file, rules.xml}. The sizes at factor 1 are kept
small (--base-scale 1) so the whole bench finishes in a few minutes on two cores."""
import argparse
import os
import zipfile

REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def write_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for name, data in entries:
            z.writestr(name, data)


def types(defaults_xml, overrides):
    body = ('<Default Extension="rels" ContentType="application/'
            'vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>' + defaults_xml)
    for part, ct in overrides:
        body += '<Override PartName="/%s" ContentType="%s"/>' % (part, ct)
    return DECL + '<Types xmlns="%s">%s</Types>' % (CT_NS, body)


def rels(items):
    body = "".join('<Relationship Id="rId%d" Type="%s/%s" Target="%s"/>' % (i + 1, REL_NS, t, target)
                   for i, (t, target) in enumerate(items))
    return DECL + '<Relationships xmlns="%s">%s</Relationships>' % (PKG_REL_NS, body)


def docx(path, body_xml):
    main = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"
    write_zip(path, [
        ("[Content_Types].xml", types("", [("word/document.xml", main)])),
        ("_rels/.rels", rels([("officeDocument", "word/document.xml")])),
        ("word/document.xml", DECL + '<w:document xmlns:w="http://schemas.openxmlformats.org/'
         'wordprocessingml/2006/main"><w:body>' + body_xml + "</w:body></w:document>"),
    ])


def xlsx(path, strings, cells_xml, items_xml=None):
    """`strings` are plain shared strings; `items_xml` (when given) the <si> items as XML."""
    ct = "application/vnd.openxmlformats-officedocument.spreadsheetml."
    main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    sst = "".join(items_xml) if items_xml is not None else "".join(
        "<si><t>%s</t></si>" % s for s in strings)
    write_zip(path, [
        ("[Content_Types].xml", types("", [("xl/workbook.xml", ct + "sheet.main+xml"),
                                           ("xl/worksheets/sheet1.xml", ct + "worksheet+xml"),
                                           ("xl/sharedStrings.xml", ct + "sharedStrings+xml")])),
        ("_rels/.rels", rels([("officeDocument", "xl/workbook.xml")])),
        ("xl/workbook.xml", DECL + '<workbook %s xmlns:r="%s"><sheets><sheet name="Sheet1" '
         'sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, REL_NS)),
        ("xl/_rels/workbook.xml.rels", rels([("worksheet", "worksheets/sheet1.xml"),
                                             ("sharedStrings", "sharedStrings.xml")])),
        ("xl/worksheets/sheet1.xml",
         DECL + "<worksheet %s><sheetData>%s</sheetData></worksheet>" % (main, cells_xml)),
        ("xl/sharedStrings.xml", DECL + '<sst %s count="%d" uniqueCount="%d">%s</sst>'
         % (main, len(strings), len(strings), sst)),
    ])


def pptx(path, paras_xml):
    ns = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="%s" '
          'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"' % REL_NS)
    ct = "application/vnd.openxmlformats-officedocument.presentationml."
    box = ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="TextBox 2"/><p:cNvSpPr txBox="1"/><p:nvPr/>'
           '</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>' + paras_xml +
           "</p:txBody></p:sp>")
    slide = (DECL + "<p:sld %s><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/>"
             "<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>%s</p:spTree></p:cSld></p:sld>"
             % (ns, box))
    write_zip(path, [
        ("[Content_Types].xml", types("", [("ppt/presentation.xml", ct + "presentation.main+xml"),
                                           ("ppt/slides/slide1.xml", ct + "slide+xml")])),
        ("_rels/.rels", rels([("officeDocument", "ppt/presentation.xml")])),
        ("ppt/presentation.xml", DECL + '<p:presentation %s><p:sldIdLst><p:sldId id="256" '
         'r:id="rId1"/></p:sldIdLst><p:sldSz cx="9144000" cy="6858000"/></p:presentation>' % ns),
        ("ppt/_rels/presentation.xml.rels", rels([("slide", "slides/slide1.xml")])),
        ("ppt/slides/slide1.xml", slide),
    ])


def rule(kind, find, repl):
    return ('<PropertyItem Version="1.0" ID="%s"><Item Caption="替换设置" Value="">'
            '<Item Caption="原文本" Value="%s"/><Item Caption="新文本" Value="%s"/></Item>'
            "</PropertyItem>" % (kind, find, repl))


def rule_file(path, items):
    with open(path, "w", encoding="utf-8") as f:
        f.write("<propertyitems>" + "".join(items) + "</propertyitems>")


def case_dir(out, name):
    d = os.path.join(out, name)
    os.makedirs(d, exist_ok=True)
    return d


def ppt_case(out, cases, name, body, find, replacement):
    """A deck of one text box holding `body` and a rule file of one PowerPoint rule."""
    d = case_dir(out, name)
    pptx(os.path.join(d, "deck.pptx"), body)
    rule_file(os.path.join(d, "rules.xml"), [rule("PPT", find, replacement)])
    cases[name] = (os.path.join(d, "deck.pptx"), len(body.encode()))


def generate(out, factor, scale):
    """Returns {case: (input file, inflated XML bytes of the case's grown part)}."""
    cases = {}

    # PowerPoint: one text box of N paragraphs, one occurrence in each.
    n = int(2500 * scale) * factor
    paras = "".join('<a:p><a:r><a:rPr lang="zh-CN"/><a:t>第%d段 公司的文字</a:t></a:r></a:p>' % i
                    for i in range(n))
    ppt_case(out, cases, "ppt_paragraphs", paras, "公司", "集团")

    # PowerPoint: one paragraph of N runs with an occurrence each, replaced by text ending in a
    # paragraph mark (the paragraph is split N times); and N paragraphs merged into one by a find
    # text ending in a paragraph mark.
    n = int(2500 * scale) * factor
    para = "<a:p>%s</a:p>" % "".join(
        '<a:r><a:rPr lang="zh-CN"/><a:t>公司%d </a:t></a:r>' % i for i in range(n))
    ppt_case(out, cases, "ppt_paragraph_split", para, "公司", "集团&#13;")
    paras = "".join('<a:p><a:r><a:rPr lang="zh-CN"/><a:t>第%d段 公司</a:t></a:r></a:p>' % i
                    for i in range(n))
    ppt_case(out, cases, "ppt_paragraph_merge", paras, "公司&#13;", "集团")

    # Word: one long run with an occurrence every 100 characters.
    n = int(2000 * scale) * factor
    text = "".join("公司" + "x" * 98 for _ in range(n))
    body = "<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % text
    d = case_dir(out, "word_long_run")
    docx(os.path.join(d, "run.docx"), body)
    rule_file(os.path.join(d, "rules.xml"), [rule("Word", "公司", "集团")])
    cases["word_long_run"] = (os.path.join(d, "run.docx"), len(body.encode()))

    # Excel: the backtracking pattern against one long cell that nearly matches.
    n = int(4096 * scale) * factor
    cell = "a" * (n - 4) + "abxd"
    d = case_dir(out, "excel_wildcard_cell")
    xlsx(os.path.join(d, "cell.xlsx"), [cell], '<row r="1"><c r="A1" t="s"><v>0</v></c></row>')
    rule_file(os.path.join(d, "rules.xml"), [rule("Excel", "*a*a*a*a*a*a*a*a*a*ab?c", "X")])
    cases["excel_wildcard_cell"] = (os.path.join(d, "cell.xlsx"), n)

    # Excel: rich-text cells of N runs (bold and plain by turns), an occurrence in every run.
    n = int(1250 * scale) * factor
    items = ["<si>" + "".join('<r>%s<t>公司x</t></r>' % ("<rPr><b/></rPr>" if k % 2 else "")
                              for k in range(n)) + "</si>" for _ in range(20)]
    rows = "".join('<row r="%d"><c r="A%d" t="s"><v>%d</v></c></row>' % (i + 1, i + 1, i)
                   for i in range(len(items)))
    d = case_dir(out, "excel_rich_cells")
    xlsx(os.path.join(d, "rich.xlsx"), [""] * len(items), rows, items)
    rule_file(os.path.join(d, "rules.xml"), [rule("Excel", "公司", "集团")])
    cases["excel_rich_cells"] = (os.path.join(d, "rich.xlsx"), sum(len(i.encode()) for i in items))

    # Rule import: N rules (each a distinct find text) against a one-paragraph document.
    n = int(12500 * scale) * factor
    d = case_dir(out, "rule_import")
    docx(os.path.join(d, "small.docx"), "<w:p><w:r><w:t>公司</w:t></w:r></w:p>")
    rule_file(os.path.join(d, "rules.xml"), [rule("Word", "k%d" % i, "v") for i in range(n)])
    cases["rule_import"] = (os.path.join(d, "small.docx"), os.path.getsize(os.path.join(d, "rules.xml")))

    # Memory: an ordinary large document (many short paragraphs of a few runs).
    n = int(20000 * scale) * factor
    body = "".join("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>第%d段</w:t></w:r>"
                   "<w:r><w:t xml:space=\"preserve\"> 公司在本段中出现一次，其余是普通的文字。</w:t></w:r></w:p>" % i
                   for i in range(n))
    d = case_dir(out, "word_large_document")
    docx(os.path.join(d, "large.docx"), body)
    rule_file(os.path.join(d, "rules.xml"), [rule("Word", "公司", "集团")])
    cases["word_large_document"] = (os.path.join(d, "large.docx"), len(body.encode()))

    # Memory: a workbook whose shared strings are most of it.
    n = int(50000 * scale) * factor
    strings = ["字符串%d 公司" % i for i in range(n)]
    rows = "".join('<row r="%d"><c r="A%d" t="s"><v>%d</v></c></row>' % (i + 1, i + 1, i)
                   for i in range(0, n, 50))
    d = case_dir(out, "excel_shared_strings")
    xlsx(os.path.join(d, "strings.xlsx"), strings, rows)
    rule_file(os.path.join(d, "rules.xml"), [rule("Excel", "公司", "集团")])
    cases["excel_shared_strings"] = (os.path.join(d, "strings.xlsx"),
                                     sum(len(("<si><t>%s</t></si>" % s).encode()) for s in strings))
    return cases


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("factor", type=int)
    ap.add_argument("--base-scale", type=float, default=1.0)
    args = ap.parse_args()
    for name, (path, size) in generate(args.out, args.factor, args.base_scale).items():
        print(name, path, size)


if __name__ == "__main__":
    main()
