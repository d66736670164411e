/*
 * Builds small Word packages for tests and reads the results back. A test fills a TDocSpec with
 * XML fragments, and MakeDocx wraps each in a root element through Part, gathers content types and
 * relationships alongside, and zips everything in one go at the end. P supplies paragraphs for
 * those fragments, and WordRule a replacement rule to run on them. After the run, Parts unzips the
 * output into a map by part name and PartText flattens one part to a string that is easy to
 * compare.
 */
#pragma once
// Test fixtures: small .docx packages written part by part, and readers for their results.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>

#include "package/testing/ZipFixture.h"
#include "rules/InspModel.h"

namespace wordtest {

// Writes the smallest valid PNG (1x1), for picture rules.
inline bool WriteTinyPng(const QString& path) {
  // The literal is split where a hex escape precedes a letter that is itself a hex digit ("c",
  // "B"), since the escape would otherwise swallow it. A length is passed because the data holds
  // zero bytes, at the first of which a pointer-only constructor would stop.
  static const std::string kPng(
      "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx"
      "\x9c"
      "c\xf8\x0f\0\0\x01\x01\x01\0\x18\xdd\x8d\xb0\0\0\0\0IEND\xae"
      "B`\x82",
      67);
  QFile f(path);
  return f.open(QIODevice::WriteOnly) &&
         f.write(kPng.data(), static_cast<qint64>(kPng.size())) == static_cast<qint64>(kPng.size());
}

// Part puts these declarations on every root it builds, so a fragment may use any of the prefixes
// without declaring it. A fragment with another prefix has to bind it itself.
inline const char* kNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\"";

// What goes into a fixture package besides the body.
struct TDocSpec {
  // Like the other strings here, it is spliced in as raw XML, so an ampersand or less-than sign in
  // the text must arrive already escaped.
  std::string body;                  // children of w:body (a w:sectPr is added)
  std::vector<std::string> headers;  // children of w:hdr, one per header part
  std::vector<std::string> footers;  // children of w:ftr
  std::string styles;                // children of w:styles (docDefaults, style...)
  std::string theme;                 // a:fontScheme inner XML; empty = no theme part
  std::string eastAsiaLang;          // settings themeFontLang eastAsia
  int pages = 0;                     // docProps/app.xml Pages, 0 = no app part
  std::string footnotes;             // children of w:footnotes; empty = no footnotes part
  std::string endnotes;              // children of w:endnotes
  std::string comments;              // children of w:comments
};

// The root may carry attributes: the closing tag takes only what stands before the first space.
// "a:theme name=..." closes as "a:theme", while "w:hdr" has no space, so find gives npos and
// substr keeps the whole name.
inline std::string Part(const std::string& root, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<" + root + " " + kNs +
         ">" + inner + "</" + root.substr(0, root.find(' ')) + ">";
}

// An optional part needs three things that must agree: a relationship, a content type override and
// the entry itself. Each block below adds all three or, when its field is empty or zero, none. The
// result is that of WriteZip.
inline bool MakeDocx(const QString& path, const TDocSpec& spec) {
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
  // Left without its closing tag, so that it can start both relationship parts; the tag is added
  // when the entries are written.
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::string docRels = rels;
  std::string pkgRels = rels +
                        "<Relationship Id=\"rId1\" "
                        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/officeDocument\" Target=\"word/document.xml\"/>";
  pkgtest::Entries entries;
  std::string sectRefs;
  // Shared by all relationships of the document part, which keeps their ids unique there. The
  // package relationships are a separate part, so their own rId1 and rId2 do not clash with these.
  int id = 1;
  // Targets are relative to the word folder, so "header1.xml" means word/header1.xml. The returned
  // id is needed only where the document refers to the part, as the section does for headers and
  // footers.
  auto addRel = [&](const std::string& type, const std::string& target) {
    std::string rid = "rId" + std::to_string(id++);
    docRels += "<Relationship Id=\"" + rid +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
               type + "\" Target=\"" + target + "\"/>";
    return rid;
  };
  // Optional parts wait here so that the content types and the other fixed entries come first in
  // the package.
  std::vector<std::pair<std::string, std::string>> extra;
  // Headers and footers: the first of each kind is the default one, the next the first page's.
  struct THeaderFooter {
    const std::vector<std::string>& bodies;
    const char* kind;  // part name, relationship type and content type
    const char* root;
  };
  // With two headers and one footer this yields header1.xml as rId1 (default), header2.xml as rId2
  // (first) and footer1.xml as rId3 (default).
  for (const THeaderFooter& hf : {THeaderFooter{spec.headers, "header", "w:hdr"},
                                  THeaderFooter{spec.footers, "footer", "w:ftr"}}) {
    for (std::size_t i = 0; i < hf.bodies.size(); ++i) {
      const std::string kind = hf.kind;
      const std::string name = kind + std::to_string(i + 1) + ".xml";
      const std::string rid = addRel(kind, name);
      sectRefs += "<w:" + kind + "Reference w:type=\"" + (i == 0 ? "default" : "first") +
                  "\" r:id=\"" + rid + "\"/>";
      types += "<Override PartName=\"/word/" + name +
               "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." +
               kind + "+xml\"/>";
      extra.emplace_back("word/" + name, Part(hf.root, hf.bodies[i]));
    }
  }
  if (!spec.styles.empty()) {
    addRel("styles", "styles.xml");
    types +=
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/"
        ">";
    extra.emplace_back("word/styles.xml", Part("w:styles", spec.styles));
  }
  struct TNotesPart {
    const std::string& children;
    const char* name;  // part, relationship type and root element
    const char* root;
  };
  for (const TNotesPart& n : {TNotesPart{spec.footnotes, "footnotes", "w:footnotes"},
                              TNotesPart{spec.endnotes, "endnotes", "w:endnotes"},
                              TNotesPart{spec.comments, "comments", "w:comments"}}) {
    // Unlike headers, where an empty string in the list still makes a part, an empty field here
    // means no part at all.
    if (n.children.empty()) continue;
    const std::string file = std::string(n.name) + ".xml";
    addRel(n.name, file);
    types += "<Override PartName=\"/word/" + file +
             "\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml." +
             n.name + "+xml\"/>";
    extra.emplace_back("word/" + file, Part(n.root, n.children));
  }
  if (!spec.theme.empty()) {
    addRel("theme", "theme/theme1.xml");
    types +=
        "<Override PartName=\"/word/theme/theme1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>";
    // The root passed to Part carries a name attribute, and only the font scheme is filled in; the
    // caller gives the fonts inside it.
    extra.emplace_back(
        "word/theme/theme1.xml",
        Part("a:theme name=\"T\"", "<a:themeElements><a:fontScheme name=\"F\">" + spec.theme +
                                       "</a:fontScheme></a:themeElements>"));
  }
  if (!spec.eastAsiaLang.empty()) {
    addRel("settings", "settings.xml");
    types +=
        "<Override PartName=\"/word/settings.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>";
    extra.emplace_back("word/settings.xml",
                       Part("w:settings", "<w:themeFontLang w:val=\"en-US\" w:eastAsia=\"" +
                                              spec.eastAsiaLang + "\"/>"));
  }
  if (spec.pages > 0) {
    // This one hangs off the package, not the document, so it bypasses addRel: the id is fixed as
    // the next after rId1 and the target is relative to the package root.
    pkgRels +=
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "extended-properties\" Target=\"docProps/app.xml\"/>";
    types +=
        "<Override PartName=\"/docProps/app.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
    // Part is not used because this root lives in a default namespace of its own, not under the
    // prefixes in kNs.
    extra.emplace_back(
        "docProps/app.xml",
        "<?xml version=\"1.0\"?><Properties "
        "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
        "<Pages>" +
            std::to_string(spec.pages) + "</Pages></Properties>");
  }
  types += "</Types>";
  // The section properties must be the last child of the body, with the header and footer
  // references ahead of the page settings. Sizes are in twentieths of a point: 11906 by 16838 is
  // A4, and side margins of 1800 leave 8306 for text.
  std::string body = spec.body + "<w:sectPr>" + sectRefs +
                     "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
                     "w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" "
                     "w:footer=\"992\" w:gutter=\"0\"/></w:sectPr>";
  entries.emplace_back("[Content_Types].xml", types);
  entries.emplace_back("_rels/.rels", pkgRels + "</Relationships>");
  entries.emplace_back("word/document.xml", Part("w:document", "<w:body>" + body + "</w:body>"));
  entries.emplace_back("word/_rels/document.xml.rels", docRels + "</Relationships>");
  for (auto& e : extra) entries.push_back(std::move(e));
  return pkgtest::WriteZip(path, entries);
}

// If a name occurs twice in the archive, the later entry wins. Indexing the result with a name it
// lacks gives an empty string, so a missing part looks like an empty one.
inline std::map<std::string, std::string> Parts(const QString& path) {
  std::map<std::string, std::string> out;
  for (auto& [name, bytes] : pkgtest::ReadZip(path)) out[name] = bytes;
  return out;
}

// The text of every paragraph in a part, paragraphs joined with "|", tabs as "\t", breaks as "\n";
// paragraphs of text boxes are listed where they occur.
inline std::string PartText(const std::string& xml) {
  pugi::xml_document doc;
  // By default pugixml drops text nodes made only of whitespace, and a run holding a single space
  // would then read as nothing.
  if (!doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata))
    return "<bad xml>";
  std::string out;
  bool first = true;
  // The query also matches paragraphs nested in text boxes, so each gets its own entry. A
  // paragraph "a", box "b", "c" gives "ac|b": the outer text is finished before the box is listed.
  for (pugi::xpath_node p : doc.select_nodes("//w:p")) {
    if (!first) out += "|";
    first = false;
    // Only this paragraph's own runs, not those of a nested text box paragraph.
    std::vector<pugi::xml_node> stack{p.node()};
    // A std::function, because the lambda has to call itself through the captured name.
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node n) {
      for (pugi::xml_node e = n.first_child(); e; e = e.next_sibling()) {
        std::string name = e.name();
        // Skips the whole subtree, since the outer loop visits the nested paragraph on its own;
        // without this its text would appear twice.
        if (name == "w:p") continue;
        if (name == "w:t") out += e.text().get();
        if (name == "w:tab") out += "\t";
        if (name == "w:br") out += "\n";
        walk(e);
      }
    };
    walk(p.node());
  }
  return out;
}

// A paragraph with one run per text, each optionally with run properties.
inline std::string P(std::initializer_list<std::pair<std::string, std::string>> runs,
                     const std::string& pPr = "") {
  // pPr goes in as given, so it must be a complete w:pPr element, whereas a run's rPr is only the
  // inner properties and is wrapped here.
  std::string s = "<w:p>" + pPr;
  for (auto& [rPr, text] : runs)
    s += "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") +
         "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
  return s + "</w:p>";
}
inline std::string P(const std::string& text) {
  return P({{"", text}});
}

// A Word rule replacing `find` with `repl` in the body and its text boxes, and in the headers and
// footers when `headers` is set.
inline std::shared_ptr<rules::TInspModel> WordRule(const QString& find, const QString& repl,
                                                   bool headers = false) {
  auto rule = rules::NewRule(rules::TRuleKind::Word);
  rules::FindItem(*rule, "", "原文本")->SetValue(find);
  rules::FindItem(*rule, "", "新文本")->SetValue(repl);
  // Set in both cases, so the rule does not depend on how a new one starts out. The labels must
  // match the model's items exactly, as the item found is used at once.
  rules::FindItem(*rule, "查找范围", "页眉页脚")->SetChecked(headers);
  return rule;
}

}  // namespace wordtest
