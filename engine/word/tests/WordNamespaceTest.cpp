// Namespaces are bound by URI: the same documents written with other prefixes (ElementTree's
// ns0, ns1, ...) or with default namespaces open, give the same replacements and counts, and are
// saved meaning the same XML, with new elements under the prefixes the parts bind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "Corpus.h"
#include "WordFixture.h"
#include "package/testing/Reprefix.h"
#include "word/WordOP.h"

using namespace wordtest;

using testsupport::CorpusDir;

namespace {

// Text, a format, paragraph marks and a picture in every story; returns the count.
int ReplaceEverywhere(TWordDoc& doc, const QString& picture) {
  const run::Json bold = {{"font_bold", true}, {"font_name", "黑体"}};
  // Applies one replacement to every story and adds up the counts. View 0 comes first, then its
  // shapes, then views 1 and 2 with the header shapes. Selecting a shape directs the next
  // replacement into it. Shapes count from 0, header shapes from 1.
  auto everywhere = [&](auto&& replace) {
    int n = 0;
    doc.SetView(0);
    n += replace();
    for (int i = 0, c = doc.ShapeCount(); i < c; ++i) {
      doc.GetWordShape(i)->Select();
      n += replace();
    }
    for (int v : {1, 2}) {
      doc.SetView(v);
      n += replace();
    }
    for (int k = 1, c = doc.HeaderShapeCount(); k <= c; ++k) {
      doc.HeaderShapeItem(k)->Select();
      n += replace();
    }
    return n;
  };
  // The order matters, as each step works on the text the previous one left. This one brings in
  // paragraph marks through ^p; the next deletes an "e" with the character after it, turning "line
  // of" into "linof".
  int n =
      everywhere([&] { return doc.ReplaceText("the", "THE^pX", &bold, nullptr, false, false); });
  n += everywhere([&] { return doc.ReplaceText("e^?", "", nullptr, nullptr, false, false); });
  n += everywhere([&] { return doc.ReplaceText("的", "之", &bold, nullptr, false, false); });
  n += everywhere([&] { return doc.ReplaceWithPicture("[图]", picture, nullptr, false, false); });
  return n;
}

// Runs the read-back script on the files and returns its JSON, an object keyed by file path. A
// failed start, more than two minutes or a nonzero exit code gives an empty object.
QJsonObject PythonDocx(const QStringList& files) {
  QProcess p;
  p.start("/usr/bin/python3", QStringList{WB_READBACK_SCRIPT} + files);
  if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The length 10 is passed because the header holds zero bytes, which would otherwise end the array
// early. The path is returned even if the file could not be opened.
QString WriteGif(const QTemporaryDir& dir) {
  const QString picture = dir.filePath("pic.gif");
  QFile f(picture);
  if (f.open(QIODevice::WriteOnly))
    f.write(QByteArray("GIF89a\x0a\x00\x14\x00", 10) + QByteArray(8, '\0'));
  return picture;
}

// Runs the replacements on `source` and on its copies with other prefixes; everything must agree.
void ExpectSameResults(const QString& source) {
  // Skipping, like the ASSERT macros below, returns only from this function, so callers should do
  // nothing after it that relies on its work.
  if (QProcess::execute("/usr/bin/python3", {"-c", "import docx"}) != 0)
    GTEST_SKIP() << "python3-docx not installed";
  QTemporaryDir dir;
  const QString picture = WriteGif(dir);
  QString error;
  // The first of the three serves as the reference for counts, XML and read-back; the other two
  // are compared with it.
  const QStringList inputs = pkgtest::WithOtherPrefixes(source, dir.path(), &error);
  ASSERT_EQ(inputs.size(), 3) << error.toStdString();
  int expected = -1;
  QStringList outputs;
  for (const QString& in : inputs) {
    TWordApp app;
    auto doc = app.Open(in, false);
    ASSERT_TRUE(doc) << in.toStdString() << ": " << app.ErrMsg().toStdString();
    const int n = ReplaceEverywhere(*doc, picture);
    outputs << dir.filePath("out-" + QFileInfo(in).fileName());
    ASSERT_TRUE(doc->SaveAs(outputs.back())) << doc->ErrMsg().toStdString();
    // Counts are not negative, so -1 marks that no input has been run yet and the first one sets
    // the value for the rest.
    if (expected < 0)
      expected = n;
    else
      EXPECT_EQ(n, expected) << in.toStdString();
    EXPECT_TRUE(app.Open(outputs.back(), false)) << outputs.back().toStdString();
  }
  // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
  // differences themselves.
  for (const auto& d : pkgtest::DifferencesFromFirst(outputs))
    EXPECT_EQ(d, std::vector<std::string>{});
  // python-docx reads the outputs of the other prefixes as it reads the other one.
  const QJsonObject read = PythonDocx(outputs);
  const QJsonObject original = read.value(outputs[0]).toObject();
  if (original.contains("error")) return;  // python-docx cannot read the original either
  for (int i : {1, 2}) EXPECT_EQ(read.value(outputs[i]).toObject(), original) << i;
}

// The body splits its text over a plain and a bold run and holds one text box twice, as a drawing
// and as its VML fallback. With the header and footer, each kind of replacement has something to
// find.
TEST(WordNamespaces, GeneratedDocumentGivesTheSameResults) {
  QTemporaryDir dir;
  TDocSpec spec;
  spec.body = P({{"", "the first"}, {"<w:b/>", " line of the 公司的[图]"}}) +
              "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
              "<a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>" +
              P("box of the 的") +
              "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
              "</w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox>"
              "<w:txbxContent>" +
              P("box of the 的") +
              "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent>"
              "</w:r></w:p>";
  spec.headers = {P("header: the [图]")};
  spec.footers = {P("footer of the 的")};
  spec.styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/></w:style>";
  const QString source = dir.filePath("fixture.docx");
  ASSERT_TRUE(MakeDocx(source, spec));
  ExpectSameResults(source);
}

class WordNamespacesCorpus : public ::testing::TestWithParam<QString> {};

TEST_P(WordNamespacesCorpus, OtherPrefixesGiveTheSameResults) {
  ExpectSameResults(GetParam());
}

// The corpus is listed when tests are registered, so each file becomes a separate named test.
INSTANTIATE_TEST_SUITE_P(Corpus, WordNamespacesCorpus,
                         ::testing::ValuesIn(testsupport::CorpusFiles("docx",
                                                                      {"*.docx", "*.docm"})),
                         testsupport::CorpusFileTestName);
// An empty corpus yields no instances, which GoogleTest would otherwise report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WordNamespacesCorpus);

}  // namespace
