// Parts with any namespace prefixes read with the engines' prefixes and are written back with
// their own, meaning the same thing (checked by resolving every name independently).
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>
#include <map>

#include "package/Package.h"
#include "package/XmlNamespaces.h"
#include "package/testing/ZipFixture.h"

namespace {

constexpr const char* W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* S = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::string Subst(std::string text) {
  const std::pair<const char*, const char*> names[] = {
      {"{W}", W},
      {"{R}", R},
      {"{S}", S},
      {"{CT}", "http://schemas.openxmlformats.org/package/2006/content-types"},
      {"{MC}", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
      {"{W14}", "http://schemas.microsoft.com/office/word/2010/wordml"}};
  for (const auto& [key, uri] : names)
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
      text.replace(at, std::strlen(key), uri);
  return text;
}

// Every element and attribute as {URI}local, resolved here on its own (declarations left out),
// in document order: two texts mean the same when these lists are equal.
std::string Expanded(const std::string& xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
  std::string out;
  std::vector<std::map<std::string, std::string>> scopes{{{"xml", "XML"}}};
  auto resolve = [&](const std::string& prefix, bool element) -> std::string {
    if (prefix.empty() && !element) return "";
    for (auto s = scopes.rbegin(); s != scopes.rend(); ++s)
      if (auto it = s->find(prefix); it != s->end()) return it->second;
    return prefix.empty() ? "" : "UNBOUND:" + prefix;
  };
  auto expand = [&](std::string_view name, bool element) {
    const auto colon = name.find(':');
    const std::string prefix(colon == std::string_view::npos ? "" : name.substr(0, colon));
    const std::string local(colon == std::string_view::npos ? name : name.substr(colon + 1));
    return "{" + resolve(prefix, element) + "}" + local;
  };
  std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node node) {
    std::map<std::string, std::string> scope;
    for (pugi::xml_attribute a : node.attributes()) {
      const std::string_view n = a.name();
      if (n == "xmlns") scope[""] = a.value();
      if (n.starts_with("xmlns:")) scope[std::string(n.substr(6))] = a.value();
    }
    scopes.push_back(scope);
    out += "<" + expand(node.name(), true);
    std::vector<std::string> attributes;
    for (pugi::xml_attribute a : node.attributes()) {
      const std::string_view n = a.name();
      if (n != "xmlns" && !n.starts_with("xmlns:"))
        attributes.push_back(" " + expand(n, false) + "=" + a.value());
    }
    std::sort(attributes.begin(), attributes.end());
    for (const auto& a : attributes) out += a;
    out += ">";
    for (pugi::xml_node c : node.children()) {
      if (c.type() == pugi::node_element) walk(c);
      if (c.type() == pugi::node_pcdata) out += c.value();
    }
    out += "</>";
    scopes.pop_back();
  };
  walk(doc.document_element());
  return out;
}

struct Case {
  const char* what;
  const char* xml;         // the part as a producer wrote it
  const char* rootName;    // the root element as the engines see it
  const char* childName;   // its first child element as the engines see it
  const char* written;     // what the written part must contain (its own prefixes)
  const char* notWritten;  // what it must not contain (the engines' prefixes)
};

const Case kCases[] = {
    {"ElementTree's ns0/ns1",
     "<ns0:document xmlns:ns0=\"{W}\" xmlns:ns1=\"{R}\"><ns0:body><ns0:p "
     "ns1:id=\"5\"/></ns0:body></ns0:document>",
     "w:document", "w:body", "<ns0:body><ns0:p ns1:id=\"5\"/>", "xmlns:w="},
    {"default namespace, attributes through their own prefix",
     "<document xmlns=\"{W}\" xmlns:x=\"{W}\"><body><p x:rsidR=\"1\"/></body></document>",
     "w:document", "w:body", "<body><p x:rsidR=\"1\"/>", "w:"},
    {"default namespace only", "<document xmlns=\"{W}\"><body><p/></body></document>", "w:document",
     "w:body",
     "<document xmlns=\""
     "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
     "\"><body>",
     "w:"},
    {"a prefix redeclared inside",
     "<x:document xmlns:x=\"{W}\"><x:body><y:p xmlns:y=\"{W}\"/><x:p "
     "xmlns:x=\"urn:other\"/></x:body></x:document>",
     "w:document", "w:body", "<x:body>", "w:"},
    {"the engines' prefix bound to another namespace",
     "<ns0:document xmlns:ns0=\"{W}\" xmlns:w=\"urn:other\"><ns0:body><w:foo "
     "w:a=\"1\"/></ns0:body></ns0:document>",
     "w:document", "w:body", "<ns0:body><w:foo w:a=\"1\"/>", "xmlns:w=\"http"},
    {"SpreadsheetML with a prefix",
     "<x:worksheet xmlns:x=\"{S}\" xmlns:r=\"{R}\"><x:sheetData/></x:worksheet>", "worksheet",
     "sheetData", "<x:sheetData/>", "<sheetData"},
    {"content types with a prefix",
     "<ct:Types xmlns:ct=\"{CT}\"><ct:Default Extension=\"xml\" "
     "ContentType=\"application/xml\"/></ct:Types>",
     "Types", "Default", "<ct:Default ", "<Default"},
    {"a prefix named only by mc:Ignorable stays declared",
     "<ns0:document xmlns:ns0=\"{W}\" xmlns:ns1=\"{W14}\" xmlns:ns2=\"{MC}\" "
     "ns2:Ignorable=\"ns1\"><ns0:body/></ns0:document>",
     "w:document", "w:body", "xmlns:ns1=\"http://schemas.microsoft.com/office/word/2010/wordml\"",
     "mc:"},
};

TEST(XmlNamespacesTest, PartsReadWithEnginePrefixesAndWriteBackTheirOwn) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string source = Subst(c.xml);
    pkg::PartXml part;
    ASSERT_TRUE(pkg::ParseXml(part, source, nullptr));
    part.namespaces = pkg::CanonicalizeNamespaces(part, source);
    ASSERT_FALSE(part.namespaces.Empty());
    pugi::xml_node root = part.document_element();
    EXPECT_STREQ(root.name(), c.rootName);
    EXPECT_STREQ(root.first_child().name(), c.childName);
    // The parsed tree itself is consistent: its own declarations give every name its namespace.
    EXPECT_EQ(Expanded(pkg::SerializeXml(part)), Expanded(source));

    const std::string written = pkg::SerializePart(part);
    EXPECT_EQ(Expanded(written), Expanded(source)) << written;
    EXPECT_NE(written.find(Subst(c.written)), std::string::npos) << written;
    EXPECT_EQ(written.find(c.notWritten), std::string::npos) << written;
  }
}

TEST(XmlNamespacesTest, NewElementsTakeThePrefixThePartBinds) {
  const struct {
    const char* xml;
    const char* expected;  // the new paragraph as written
  } cases[] = {
      {"<ns0:document xmlns:ns0=\"{W}\"><ns0:body/></ns0:document>",
       "<ns0:p ns0:rsidR=\"00A1\"><ns0:r><ns0:t>new</ns0:t></ns0:r></ns0:p>"},
      // A namespace bound only as the default one: elements unprefixed, the attribute needs a
      // declared prefix.
      {"<document xmlns=\"{W}\"><body/></document>", "<p ns0:rsidR=\"00A1\"><r><t>new</t></r></p>"},
  };
  for (const auto& c : cases) {
    const std::string source = Subst(c.xml);
    pkg::PartXml part;
    ASSERT_TRUE(pkg::ParseXml(part, source, nullptr));
    part.namespaces = pkg::CanonicalizeNamespaces(part, source);
    pugi::xml_node p = part.document_element().child("w:body").append_child("w:p");
    p.append_attribute("w:rsidR") = "00A1";
    p.append_child("w:r").append_child("w:t").text() = "new";
    const std::string written = pkg::SerializePart(part);
    EXPECT_NE(written.find(c.expected), std::string::npos) << written;
    const std::string expanded = Expanded(written);
    EXPECT_NE(expanded.find("<{" + std::string(W) + "}p {" + W + "}rsidR=00A1>"), std::string::npos)
        << expanded;
  }
}

TEST(XmlNamespacesTest, PartsWithTheUsualPrefixesAreLeftAsTheyAre) {
  const char* usual[] = {
      "<w:document xmlns:w=\"{W}\" xmlns:r=\"{R}\" xmlns:foo=\"urn:foo\"><w:body/></w:document>",
      "<worksheet xmlns=\"{S}\" xmlns:r=\"{R}\"><sheetData/></worksheet>",
      "<Properties><Pages>3</Pages></Properties>",
      // Character data that merely mentions a declaration.
      "<w:document xmlns:w=\"{W}\"><w:body><w:t>xmlns</w:t></w:body></w:document>",
  };
  for (const char* xml : usual) {
    const std::string source = Subst(xml);
    pkg::PartXml part;
    ASSERT_TRUE(pkg::ParseXml(part, source, nullptr));
    EXPECT_TRUE(pkg::CanonicalizeNamespaces(part, source).Empty()) << xml;
    EXPECT_EQ(pkg::SerializePart(part), source);
  }
}

TEST(XmlNamespacesTest, PackageWithOtherPrefixesOpensAndSavesWithThem) {
  QTemporaryDir dir;
  const QString src = dir.filePath("ns0.docx"), out = dir.filePath("out.docx");
  const std::string types = Subst(
      "<ns0:Types xmlns:ns0=\"{CT}\"><ns0:Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<ns0:Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></ns0:Types>");
  const std::string rels =
      "<ns0:Relationships "
      "xmlns:ns0=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<ns0:Relationship Id=\"rId1\" Type=\"" +
      std::string(R) + "/officeDocument\" Target=\"word/document.xml\"/></ns0:Relationships>";
  const std::string document =
      Subst("<ns0:document xmlns:ns0=\"{W}\"><ns0:body><ns0:p/></ns0:body></ns0:document>");
  ASSERT_TRUE(pkgtest::WriteZip(
      src,
      {{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", document}}));
  QString error;
  auto package = pkg::Package::Open(src, &error);
  ASSERT_TRUE(package) << error.toStdString();
  EXPECT_EQ(package->RelatedPart("", "/officeDocument"), "word/document.xml");
  EXPECT_EQ(package->ContentType("word/document.xml"),
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  pugi::xml_document* doc = package->Xml("word/document.xml");
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->document_element().child("w:body"));
  doc->document_element().child("w:body").child("w:p").append_child("w:r");
  package->MarkChanged("word/document.xml");
  package->AddOverrideContentType("word/extra.xml", "application/xml");
  ASSERT_TRUE(package->Save(out, &error)) << error.toStdString();

  std::map<std::string, std::string> saved;
  for (auto& [name, bytes] : pkgtest::ReadZip(out)) saved[name] = bytes;
  EXPECT_EQ(saved["word/document.xml"],
            Subst("<ns0:document xmlns:ns0=\"{W}\"><ns0:body><ns0:p><ns0:r/></ns0:p></ns0:body>"
                  "</ns0:document>"));
  EXPECT_NE(saved["[Content_Types].xml"].find(
                "<ns0:Override PartName=\"/word/extra.xml\" ContentType=\"application/xml\"/>"),
            std::string::npos)
      << saved["[Content_Types].xml"];
  EXPECT_EQ(saved["_rels/.rels"], rels);  // untouched: its bytes as they were
}

}  // namespace
