#!/usr/bin/python3
"""Rewrites the XML parts of Office packages with other namespace prefixes, and compares packages
by what their XML means (expanded names), not by how it is spelt.

usage: reprefix.py rewrite MODE OUTDIR FILE...   writes OUTDIR/<MODE>-<name of FILE> for each
         MODE ns0:     every namespace gets ElementTree's own prefixes (ns0, ns1, ...)
         MODE default: the namespace of each part's root element becomes the default namespace
                       (its attributes take a prefix d<n>, every other namespace too)
       reprefix.py same A B [A B ...]            prints {"A|B": [parts whose XML differs]} as JSON
"""
import io
import json
import os
import sys
import xml.etree.ElementTree as ET
import zipfile
from xml.sax.saxutils import escape

XML_NS = "http://www.w3.org/XML/1998/namespace"

XML_SUFFIXES = (".xml", ".rels")


def split(name):
    if name.startswith("{"):
        close = name.index("}")
        return name[1:close], name[close + 1:]
    return "", name


def uris_of(element, found):
    for name in [element.tag] + list(element.attrib):
        uri = split(name)[0]
        if uri and uri != XML_NS and uri not in found:
            found.append(uri)
    for child in element:
        uris_of(child, found)
    return found


def with_default_namespace(root):
    """The part with its root's namespace as the default one: elements of it unprefixed, its
    attributes through a prefix of their own (ElementTree's default_namespace drops that prefix,
    which would move such attributes out of their namespace)."""
    default = split(root.tag)[0]
    if any(not e.tag.startswith("{") for e in root.iter()):
        raise ValueError("an element in no namespace")
    prefixes = {XML_NS: "xml"}
    for n, uri in enumerate(uris_of(root, [])):
        prefixes[uri] = "d%d" % n
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n']

    def write(element, top):
        uri, local = split(element.tag)
        tag = local if uri == default else prefixes[uri] + ":" + local
        out.append("<" + tag)
        if top:
            out.append(' xmlns="%s"' % escape(default, {'"': "&quot;"}))
            for u, p in prefixes.items():
                if u != XML_NS:
                    out.append(' xmlns:%s="%s"' % (p, escape(u, {'"': "&quot;"})))
        for name, value in element.attrib.items():
            u, l = split(name)
            out.append(' %s="%s"' % (prefixes[u] + ":" + l if u else l,
                                     escape(value, {'"': "&quot;", "\n": "&#10;", "\r": "&#13;",
                                                    "\t": "&#9;"})))
        out.append(">")
        out.append(escape(element.text or "", {"\r": "&#13;"}))
        for child in element:
            write(child, False)
        out.append("</" + tag + ">")
        out.append(escape(element.tail or "", {"\r": "&#13;"}))

    write(root, True)
    return "".join(out).encode("utf-8")


def rewrite_part(data, mode):
    root = ET.fromstring(data)
    if mode == "default" and root.tag.startswith("{"):
        try:
            return with_default_namespace(root)
        except ValueError:  # such an element cannot stand beside a default namespace
            pass
    out = io.BytesIO()
    ET.ElementTree(root).write(out, encoding="UTF-8", xml_declaration=True)
    return out.getvalue()


def rewrite(mode, outdir, path):
    target = os.path.join(outdir, mode + "-" + os.path.basename(path))
    with zipfile.ZipFile(path) as src, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            data = src.read(info.filename)
            if info.filename.endswith(XML_SUFFIXES):
                data = rewrite_part(data, mode)
            dst.writestr(info.filename, data)
    return target


def canonical(element):
    return (element.tag, sorted(element.attrib.items()), element.text or "", element.tail or "",
            [canonical(child) for child in element])


def differences(a, b):
    with zipfile.ZipFile(a) as za, zipfile.ZipFile(b) as zb:
        names_a, names_b = za.namelist(), zb.namelist()
        diff = sorted(set(names_a) ^ set(names_b))
        for name in names_a:
            if name not in names_b or not name.endswith(XML_SUFFIXES):
                continue
            if canonical(ET.fromstring(za.read(name))) != canonical(ET.fromstring(zb.read(name))):
                diff.append(name)
        return diff


def main():
    if sys.argv[1] == "rewrite":
        mode, outdir = sys.argv[2], sys.argv[3]
        json.dump([rewrite(mode, outdir, p) for p in sys.argv[4:]], sys.stdout)
    else:
        pairs = sys.argv[2:]
        json.dump({pairs[i] + "|" + pairs[i + 1]: differences(pairs[i], pairs[i + 1])
                   for i in range(0, len(pairs), 2)}, sys.stdout)


if __name__ == "__main__":
    main()
