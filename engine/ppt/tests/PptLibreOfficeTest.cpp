// Outputs of the engine open in LibreOffice: converted headless, they keep the slide and shape
// counts of their sources. Legacy .ppt files run through the converter both ways.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "LibreOffice.h"
#include "ppt/PPTTextRep.h"
#include "ppt/tests/PptTestUtil.h"

using namespace ppttest;

namespace {

// Starts from the rule that NewRule makes for PPT and fills in items found by their Chinese
// captions. The captions are lookup keys, so they must match the rule's items exactly, and each
// result is dereferenced at once. With `format` false, the format items stay as NewRule left them.
std::shared_ptr<rules::TInspModel> Rule(const QString& find, const QString& replacement,
                                        bool format) {
  auto rule = rules::NewRule(rules::TRuleKind::PPT);
  rules::FindItem(*rule, QString(), QStringLiteral("原文本"))->SetValue(find);
  rules::FindItem(*rule, QString(), QStringLiteral("新文本"))->SetValue(replacement);
  if (format) {
    rules::FindItem(*rule, QString(), QStringLiteral("新文本带格式"))->SetValue("true");
    // The items below are looked up with the caption of the switch set just above as their first
    // key. Every value goes in as a string, several styles as one comma-separated list.
    rules::FindItem(*rule, QStringLiteral("新文本带格式"), QStringLiteral("风格"))
        ->SetValue("bold,fsShadow");
    rules::FindItem(*rule, QStringLiteral("新文本带格式"), QStringLiteral("文本色"))
        ->SetValue("255");
    rules::FindItem(*rule, QStringLiteral("新文本带格式"), QStringLiteral("字体"))
        ->SetValue("Arial");
  }
  return rule;
}

// Slides of an .odp and the number of drawing objects on each.
std::vector<int> SlideShapes(const QString& odp) {
  // One number per page in document order, so the size of the vector is the slide count and a
  // slide without shapes still adds a 0. A content.xml that is absent or does not parse gives an
  // empty vector.
  std::vector<int> out;
  for (auto& [name, bytes] : pkgtest::ReadZip(odp)) {
    if (name != "content.xml") continue;
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) return out;
    // pugixml keeps prefixes as part of the name and does not resolve namespaces; local-name()
    // finds the pages whatever prefix they carry.
    for (pugi::xpath_node page : doc.select_nodes("//*[local-name()='page']")) {
      int n = 0;
      // Only direct children count, so a group is one object however many shapes it holds.
      // Children with another prefix are left out.
      for (pugi::xml_node c = page.node().first_child(); c; c = c.next_sibling())
        if (std::string_view(c.name()).starts_with("draw:")) ++n;
      out.push_back(n);
    }
  }
  return out;
}

TEST(PptLibreOffice, OutputsConvertAndKeepSlidesAndShapes) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("in");
  QDir(dir.path()).mkpath("out");
  Deck deck = TextBoxDeck({"Hello e world", "公司 e 公司"});
  deck.slides.push_back(Placeholder(2, " type=\"title\"", Para(TextRun("Title e"))) +
                        Placeholder(3, " idx=\"1\"", Para(TextRun("line e")) + Para(TextRun("e"))));
  ASSERT_TRUE(WriteDeck(dir.filePath("in/fixture.pptx"), deck));
  // Text in a group, a table and the notes page, which new rules search by default (notes only
  // when asked: the second rule asks).
  Deck places;
  // Every text has its own word before 公司, so the searches after the conversion show which of the
  // four places missed its replacement. None of them contains an "e", so the first rule finds
  // nothing in this deck.
  places.slides.push_back(
      "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"3\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
      "<p:grpSpPr/>" +
      TextBox(4, Para(TextRun("组 公司"))) + TextBox(5, Para(TextRun("组二 公司"))) +
      "</p:grpSp><p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"6\" name=\"T\"/>"
      "<p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" "
      "y=\"3000000\"/><a:ext cx=\"4000000\" cy=\"370000\"/></p:xfrm><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblPr/><a:tblGrid>"
      "<a:gridCol w=\"4000000\"/></a:tblGrid><a:tr h=\"370000\"><a:tc><a:txBody><a:bodyPr/>"
      "<a:lstStyle/>" +
      Para(TextRun("表 公司")) +
      "</a:txBody><a:tcPr/></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
  places.notes.push_back(Placeholder(2, " type=\"body\" idx=\"1\"", Para(TextRun("注 公司"))));
  ASSERT_TRUE(WriteDeck(dir.filePath("in/places.pptx"), places));
  for (const char* name :
       {"typical.pptx", "with_japanese.pptx", "077 grouped shape.pptx", "shapes.pptx"}) {
    const QString sample = CorpusDir() + "/pptx/" + name;
    // A missing sample fails the test only where the corpus is required. Elsewhere the copy below
    // does nothing, and the run goes on with the two decks written above.
    ASSERT_TRUE(QFile::exists(sample) || !testsupport::CorpusRequired()) << name;
    QFile::copy(sample, dir.filePath(QString("in/") + name));
  }

  TPPTTextRep rep;
  const rules::TRuleList rules = {Rule("e", QStringLiteral("ë"), true),
                                  Rule(QStringLiteral("公司"), QStringLiteral("集团"), false)};
  rules::FindItem(*rules[1], rules::kScope, rules::kScopeSpeakerNotes)->SetChecked(true);
  // With these options each output lands in "out" under the file name of its source, where the
  // rename below looks for it.
  const run::Json options = {
      {"outtype", 2}, {"outsuffix", ""}, {"outdir", dir.filePath("out").toStdString()}};
  QStringList inputs;
  for (const QString& name : QDir(dir.filePath("in")).entryList({"*.pptx"}, QDir::Files)) {
    // The row and the result are keyed by Chinese column captions: the path goes in under one, the
    // status comes back under another.
    run::Json row = {{"文件名", dir.filePath("in/" + name).toStdString()}};
    run::Json result;
    rep.ProcessFile(0, &row, result, &options, rules, {});
    ASSERT_TRUE(result.contains("状态")) << name.toStdString();
    // Only the start of the status is compared, since the number of replacements that follows it
    // differs from file to file.
    EXPECT_TRUE(QString::fromStdString(result["状态"].get<std::string>()).startsWith("替换"));
    // Sources and outputs go to LibreOffice under different names in one run.
    const QString out = dir.filePath("out/" + name), renamed = dir.filePath("out/out_" + name);
    // Results are found by base name in one folder: without the rename, in/shapes.pptx and
    // out/shapes.pptx would both become shapes.odp.
    ASSERT_TRUE(QFile::rename(out, renamed));
    inputs << dir.filePath("in/" + name) << renamed;
  }

  // One call converts all sources and outputs. Its results and its profile folder sit in the
  // temporary directory, so they go away with the test.
  const testsupport::TConversion conversion = testsupport::ConvertWithLibreOffice(
      inputs, QStringLiteral("odp"), dir.filePath("odp"), dir.filePath("profile"), 240000);
  ASSERT_TRUE(conversion.finished) << "LibreOffice did not finish";
  EXPECT_EQ(conversion.exitCode, 0) << conversion.output;
  for (const QString& name : QDir(dir.filePath("in")).entryList({"*.pptx"}, QDir::Files)) {
    const QString base = QFileInfo(name).completeBaseName();
    const std::vector<int> before = SlideShapes(dir.filePath("odp/" + base + ".odp"));
    const std::vector<int> after = SlideShapes(dir.filePath("odp/out_" + base + ".odp"));
    // Two unreadable results would give two empty vectors, and the comparison below would pass on
    // them.
    EXPECT_FALSE(before.empty()) << name.toStdString();
    EXPECT_EQ(after, before) << name.toStdString();
  }
  // LibreOffice reads the replaced text in the group, the table cell and the notes.
  std::string content;
  // The search runs on the raw XML, so a text is found only if no markup separates its first word
  // from the replacement.
  for (auto& [name, bytes] : pkgtest::ReadZip(dir.filePath("odp/out_places.odp")))
    if (name == "content.xml") content = bytes;
  for (const char* text : {"组 集团", "组二 集团", "表 集团", "注 集团"})
    EXPECT_NE(content.find(text), std::string::npos) << text;
  // Not one occurrence may be left in any of the places, whatever the four searches above have
  // found.
  EXPECT_EQ(content.find("公司"), std::string::npos);
}

TEST(PptLibreOffice, LegacyPresentationIsProcessedBothWays) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  const QString sample = CorpusDir() + "/legacy/SampleShow.ppt";
  WB_SKIP_WITHOUT_CORPUS(QFile::exists(sample));
  QTemporaryDir dir;
  const QString source = dir.filePath("SampleShow.ppt");
  // The engine works on a copy, so the corpus file stays as the reference for the comparison at
  // the end.
  ASSERT_TRUE(QFile::copy(sample, source));
  TPPTTextRep rep;
  // The output is expected beside the source with the suffix before the extension: SampleShow.ppt
  // gives SampleShow_new.ppt.
  const run::Json options = {{"outtype", 1}, {"outsuffix", "_new"}, {"outdir", ""}};
  run::Json row = {{"文件名", source.toStdString()}}, result;
  rep.ProcessFile(0, &row, result, &options, {Rule("e", "E", false)}, {});
  ASSERT_TRUE(result.contains("状态"));
  const QString status = QString::fromStdString(result["状态"].get<std::string>());
  // "替换0次" also starts with "替换", so it is excluded by name: at least one replacement must have
  // happened.
  EXPECT_TRUE(status.startsWith("替换") && status != QStringLiteral("替换0次"))
      << status.toStdString();
  // Written back in the legacy format (an OLE compound file); the source is untouched.
  const std::string output = Slurp(dir.filePath("SampleShow_new.ppt"));
  EXPECT_EQ(output.substr(0, 4), std::string("\xD0\xCF\x11\xE0"));
  EXPECT_EQ(Slurp(source), Slurp(sample));
}

TEST(PptLibreOffice, EncryptedLegacyPresentationFailsToOpen) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  const QString hostile = CorpusDir() + "/broken/Password_Protected-hello.ppt";
  WB_SKIP_WITHOUT_CORPUS(QFile::exists(hostile));
  QTemporaryDir dir;
  const QString source = dir.filePath("locked.ppt");
  ASSERT_TRUE(QFile::copy(hostile, source));
  const std::string before = Slurp(source);
  TPPTTextRep rep;
  run::Json row = {{"文件名", source.toStdString()}}, result;
  std::vector<QString> log;
  // No options are given here. The callback keeps the message and drops its arguments, which
  // arrive in a separate list.
  rep.ProcessFile(0, &row, result, nullptr, {Rule("e", "E", false)},
                  [&](const QString& f, const QVariantList&) { log.push_back(f); });
  EXPECT_EQ(result["状态"], "打开失败");
  // The logged text is the format string with its %s unfilled. Comparing whole vectors also
  // requires that exactly one message was logged.
  EXPECT_EQ(log, std::vector<QString>{QStringLiteral("[失败] 打开失败: %s")});
  EXPECT_EQ(Slurp(source), before);
}

}  // namespace
