#!/usr/bin/python3
"""Small OOXML fixtures for the legacy-format and runner tests.

  office_fixture.py make OUT.(docx|xlsx|pptx) TEXT...   one paragraph / cell / slide line per TEXT
  office_fixture.py text FILE.(docx|xlsx|pptx)          prints the text, one paragraph or cell a line
  office_fixture.py replace FILE OLD NEW                replaces OLD in the text parts, in place
  office_fixture.py digest FILE                         SHA-256 of a zip with its entry times zeroed
  office_fixture.py retype SRC OUT                      SRC (.docx/.xlsx/.pptx) as OUT's type
                                                        (.docm .dotx .dotm .xlsm .xltx .xltm .pptm
                                                        .potx .ppsx) with a vbaProject.bin part
  office_fixture.py entries FILE                        "name sha256" of every zip entry
  office_fixture.py cat FILE NAME                       one zip entry's bytes
"""
import hashlib
import os
import re
import struct
import shutil
import subprocess
import sys
import tempfile
import zipfile
from xml.sax.saxutils import escape

FODP = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:automatic-styles><style:page-layout style:name="PL1"><style:page-layout-properties
 fo:page-width="28cm" fo:page-height="15.75cm"/></style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PL1"/>
</office:master-styles><office:body><office:presentation>
<draw:page draw:name="p1" draw:master-page-name="Default"><draw:frame svg:x="1cm" svg:y="1cm"
 svg:width="20cm" svg:height="10cm"><draw:text-box>%s</draw:text-box></draw:frame></draw:page>
</office:presentation></office:body></office:document>
"""

TEXT_PARTS = re.compile(r"^(word/(document|header\d*|footer\d*)\.xml|xl/sharedStrings\.xml|"
                        r"xl/worksheets/sheet\d+\.xml|ppt/slides/slide\d+\.xml)$")


def make(out, texts):
    ext = os.path.splitext(out)[1].lower()
    if ext == ".docx":
        import docx
        doc = docx.Document()
        for t in texts:
            doc.add_paragraph(t)
        doc.save(out)
    elif ext == ".xlsx":
        import openpyxl
        wb = openpyxl.Workbook()
        ws = wb.active
        for i, t in enumerate(texts):
            ws.cell(row=i + 1, column=1, value=t)
        wb.save(out)
    elif ext == ".pptx":
        # No python-pptx here: LibreOffice writes the .pptx from a flat ODF presentation.
        work = tempfile.mkdtemp(prefix="fixture_")
        try:
            src = os.path.join(work, "deck.fodp")
            with open(src, "w", encoding="utf-8") as f:
                f.write(FODP % "".join("<text:p>%s</text:p>" % escape(t) for t in texts))
            subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/profile",
                            "--headless", "--norestore", "--convert-to",
                            "pptx:Impress MS PowerPoint 2007 XML", "--outdir", work, src],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=120)
            shutil.copyfile(os.path.join(work, "deck.pptx"), out)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    else:
        sys.exit("unknown kind: " + out)


def text(path):
    ext = os.path.splitext(path)[1].lower()
    if ext == ".docx":
        import docx
        for p in docx.Document(path).paragraphs:
            print(p.text)
    elif ext == ".xlsx":
        import openpyxl
        for ws in openpyxl.load_workbook(path).worksheets:
            for row in ws.iter_rows():
                for c in row:
                    if c.value is not None:
                        print(c.value)
    elif ext == ".pptx":
        with zipfile.ZipFile(path) as z:
            slides = sorted(n for n in z.namelist() if re.match(r"ppt/slides/slide\d+\.xml$", n))
            for name in slides:
                xml = z.read(name).decode("utf-8")
                for para in re.findall(r"<a:p>.*?</a:p>|<a:p .*?</a:p>", xml, re.S):
                    runs = re.findall(r"<a:t>([^<]*)</a:t>", para)
                    if runs:
                        print("".join(runs))
    else:
        sys.exit("unknown kind: " + path)


def replace(path, old, new):
    tmp = path + ".tmp"
    with zipfile.ZipFile(path) as zin, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if TEXT_PARTS.match(item.filename):
                data = data.replace(escape(old).encode(), escape(new).encode())
            zout.writestr(item, data)
    os.replace(tmp, path)


def digest(path):
    """The package's bytes with every DOS time and date field zeroed: two saves of the same
    content at different moments compare equal, any other byte difference still shows."""
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            data[info.header_offset + 10:info.header_offset + 14] = b"\0\0\0\0"
        pos = z.start_dir
        for _ in z.infolist():
            if data[pos:pos + 4] != b"PK\x01\x02":
                sys.exit("bad central directory: " + path)
            data[pos + 12:pos + 16] = b"\0\0\0\0"
            n, m, k = struct.unpack("<HHH", data[pos + 28:pos + 34])
            pos += 46 + n + m + k
    print(hashlib.sha256(bytes(data)).hexdigest())


MAIN_TYPES = {
    ".docm": "application/vnd.ms-word.document.macroEnabled.main+xml",
    ".dotx": "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    ".dotm": "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
    ".xlsm": "application/vnd.ms-excel.sheet.macroEnabled.main+xml",
    ".xltx": "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
    ".xltm": "application/vnd.ms-excel.template.macroEnabled.main+xml",
    ".pptm": "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml",
    ".potx": "application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
    ".ppsx": "application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
}
MAIN_PARTS = {".do": "word/document.xml", ".xl": "xl/workbook.xml", ".pp": "ppt/presentation.xml",
              ".po": "ppt/presentation.xml"}
VBA_REL = "http://schemas.microsoft.com/office/2006/relationships/vbaProject"


def retype(src, out):
    ext = os.path.splitext(out)[1].lower()
    main_part = MAIN_PARTS[ext[:3]]
    folder, name = main_part.rsplit("/", 1)
    rels_name = "%s/_rels/%s.rels" % (folder, name)
    # Not a real VBA project, but bytes no engine may touch: a compound-file header and noise.
    vba = bytes.fromhex("d0cf11e0a1b11ae1") + bytes(range(256)) * 4
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == "[Content_Types].xml":
                xml = data.decode("utf-8")
                xml = re.sub(r'(PartName="/%s" ContentType=")[^"]*' % re.escape(main_part),
                             lambda m: m.group(1) + MAIN_TYPES[ext], xml)
                if MAIN_TYPES[ext] not in xml:
                    sys.exit("no main part override in " + src)
                xml = xml.replace("</Types>", '<Default Extension="bin" '
                                  'ContentType="application/vnd.ms-office.vbaProject"/></Types>')
                data = xml.encode("utf-8")
            elif item.filename == rels_name:
                data = data.replace(b"</Relationships>", (
                    '<Relationship Id="rIdVba1" Type="%s" Target="vbaProject.bin"/>'
                    "</Relationships>" % VBA_REL).encode())
            zout.writestr(item, data)
        zout.writestr(folder + "/vbaProject.bin", vba)


def entries(path):
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            print(info.filename, hashlib.sha256(z.read(info.filename)).hexdigest())


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "make":
        make(args[0], args[1:])
    elif cmd == "retype":
        retype(args[0], args[1])
    elif cmd == "entries":
        entries(args[0])
    elif cmd == "cat":
        with zipfile.ZipFile(args[0]) as z:
            sys.stdout.buffer.write(z.read(args[1]))
    elif cmd == "text":
        text(args[0])
    elif cmd == "replace":
        replace(args[0], args[1], args[2])
    elif cmd == "digest":
        digest(args[0])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
