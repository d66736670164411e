// Outputs of the engine read back by independent programs: python-docx, and LibreOffice headless
// converting them to PDF (label "libreoffice", skipped when soffice is not installed).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Corpus.h"
#include "WordFixture.h"
#include "rules/InspModel.h"
#include "word/WordTextRep.h"

using namespace wordtest;
using testsupport::CorpusDir;

namespace {

const char kGifBytes[] =
    "GIF89a\x02\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,\0\0\0\0"
    "\x02\0\x01\0\0\x02\x02\x04\x0a\0;";
// The length comes from the array, less the terminator. Building the string from the pointer alone
// would stop at the first zero byte, after seven characters.
const std::string kGif(kGifBytes, sizeof kGifBytes - 1);

// Processes `files` into `outDir` with `rules`; every file must succeed.
void Process(const QStringList& files, const QString& outDir, const rules::TRuleList& rules) {
  TWordTextRep engine;
  // Results land in `outDir` under the input's own name; callers build the paths they read back
  // from that.
  run::Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", outDir.toStdString()}};
  for (const QString& f : files) {
    run::Json row = {{"文件名", f.toStdString()}}, result;
    engine.ProcessFile(0, &row, result, &options, rules, {});
    // A successful status begins with these two characters. The check does not stop the loop, so
    // the remaining files are still processed and each failure shows its full result.
    EXPECT_EQ(QString::fromStdString(result.value("状态", std::string())).left(2), "替换")
        << f.toStdString() << " " << result.dump();
  }
}

// Reads all files in one interpreter run and returns an object keyed by the paths exactly as
// passed. On a timeout of two minutes, a failed start or a non-zero exit it records a failure and
// returns an empty object, so lookups by callers give empty values and do not crash.
QJsonObject PythonRead(const QStringList& files) {
  QProcess p;
  p.start("/usr/bin/python3", QStringList{WB_READBACK_SCRIPT} + files);
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    ADD_FAILURE() << p.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Trying the import is the real test, since the interpreter can be present without the package.
bool HavePythonDocx() {
  if (!QFile::exists("/usr/bin/python3")) return false;
  return QProcess::execute("/usr/bin/python3", {"-c", "import docx"}) == 0;
}

TEST(Readback, PythonDocxSeesTheReplacements) {
  if (!HavePythonDocx()) GTEST_SKIP() << "python3-docx not installed";
  QTemporaryDir dir;
  TDocSpec spec;
  // Both search texts cross run borders: "Acme Corporation" spans the first two runs and "公司" the
  // last two. The comma, the table cell and the picture mark each stand in a paragraph of their
  // own.
  spec.body = P({{"", "Acme Cor"}, {"<w:b/>", "poration 公"}, {"", "司"}}) + P("a,b") +
              "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + P("表公司") +
              "</w:tc></w:tr></w:tbl>" + P("[图]");
  spec.headers = {P("眉公司")};
  spec.footers = {P("脚公司")};
  const QString in = dir.filePath("in/fixture.docx"), out = dir.filePath("out");
  QDir().mkpath(dir.filePath("in"));
  ASSERT_TRUE(MakeDocx(in, spec));
  const QString gif = dir.filePath("p.gif");
  {
    // The inner block closes the file, and so flushes it, before the engine reads the picture.
    QFile f(gif);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kGif.data(), static_cast<qint64>(kGif.size()));
  }
  // The rule starts as a text rule with an empty replacement; setting the kind and the path turns
  // it into a picture rule.
  auto picture = WordRule("[图]", "", true);
  rules::FindItem(*picture, "", "替换方式")->SetValue(rules::kKindPicture);
  rules::FindItem(*picture, "新图片", "路径")->SetValue(gif);
  Process({in}, out,
          {WordRule("公司", "集团", true), WordRule("Acme Corporation", "Globex Inc", true),
           WordRule(",", "^p", true), picture});
  QJsonObject all = PythonRead({out + "/fixture.docx"});
  // Look the document up by the same path string that was passed in; another spelling of it would
  // find nothing.
  QJsonObject doc = all.value(out + "/fixture.docx").toObject();
  ASSERT_FALSE(doc.contains("error")) << doc.value("error").toString().toStdString();
  QStringList body;
  for (const QJsonValue& v : doc.value("body").toArray()) body << v.toString();
  // "a,b" has become two paragraphs, and the empty entry is the one that now holds only the
  // picture. The table's text is listed last although the table stands before the picture
  // paragraph in the document.
  EXPECT_EQ(body, (QStringList{"Globex Inc 集团", "a", "b", "", "表集团"}));
  EXPECT_EQ(doc.value("headers").toArray().first().toString(), "眉集团");
  EXPECT_EQ(doc.value("footers").toArray().first().toString(), "脚集团");
  EXPECT_EQ(doc.value("inline_pictures").toInt(), 1);
}

// Notes and comments replaced under 脚注尾注 and 批注, as python-docx's package reads them back.
TEST(Readback, PythonDocxSeesReplacedNotesAndComments) {
  if (!HavePythonDocx()) GTEST_SKIP() << "python3-docx not installed";
  const QString source = CorpusDir() + "/docx/Complex01.docx";
  if (!QFile::exists(source)) GTEST_SKIP() << "corpus not found";
  QTemporaryDir dir;
  auto rule = WordRule("This is a", "这是");
  // Both scopes are ticked explicitly, so the test does not depend on what a new rule starts with.
  rules::FindItem(*rule, rules::kScope, rules::kScopeNotes)->SetChecked(true);
  rules::FindItem(*rule, rules::kScope, rules::kScopeComments)->SetChecked(true);
  const QString out = dir.filePath("out");
  Process({source}, out, {rule});
  const QJsonObject doc =
      PythonRead({out + "/Complex01.docx"}).value(out + "/Complex01.docx").toObject();
  ASSERT_FALSE(doc.contains("error")) << doc.value("error").toString().toStdString();
  auto texts = [&](const char* key) {
    QStringList list;
    for (const QJsonValue& v : doc.value(key).toArray()) list << v.toString();
    return list;
  };
  // `contains` is used because the list may hold other notes. The leading space stays from the
  // source, as the match begins after it.
  EXPECT_TRUE(texts("footnotes").contains(" 这是 footnote."))
      << texts("footnotes").join("|").toStdString();
  // The search text ends in "a", so "This is an endnote." matches up to that letter and leaves the
  // "n" behind.
  EXPECT_TRUE(texts("endnotes").contains(" 这是n endnote."))
      << texts("endnotes").join("|").toStdString();
  EXPECT_EQ(texts("comments"), QStringList{"这是 comment."});
}

TEST(Readback, PythonDocxReadsEveryProcessedCorpusDocument) {
  if (!HavePythonDocx()) GTEST_SKIP() << "python3-docx not installed";
  const QStringList files = testsupport::CorpusFiles("docx", {"*.docx"});
  WB_SKIP_WITHOUT_CORPUS(!files.isEmpty());
  QTemporaryDir dir;
  QStringList inputs, outputs, originals;
  for (const QString& file : files) {
    const QString name = QFileInfo(file).fileName();
    QString copy = dir.filePath("in/" + name);
    QDir().mkpath(dir.filePath("in"));
    // Work on copies, all in one folder, so that the originals remain as the "before" side of the
    // comparison.
    ASSERT_TRUE(QFile::copy(file, copy));
    inputs << copy;
    outputs << dir.filePath("out/" + name);
  }
  Process(inputs, dir.filePath("out"),
          {WordRule("the", "THE", true), WordRule("的", "之", true), WordRule("e", "ee", true),
           WordRule("(a)(b)", "\\2\\1", true)});
  // If either read fails it returns an empty object, and the comparisons below would then agree on
  // nothing; the failure is already recorded by then.
  QJsonObject before = PythonRead(inputs), after = PythonRead(outputs);
  for (int i = 0; i < inputs.size(); ++i) {
    QJsonObject b = before.value(inputs[i]).toObject(), a = after.value(outputs[i]).toObject();
    if (b.contains("error")) continue;  // python-docx cannot read the original either
    EXPECT_FALSE(a.contains("error"))
        << outputs[i].toStdString() << ": " << a.value("error").toString().toStdString();
    // Paragraph counts stay: no rule adds or joins paragraphs.
    EXPECT_EQ(a.value("body").toArray().size(), b.value("body").toArray().size())
        << inputs[i].toStdString();
    // None of the rules inserts or searches for pictures, so a different count means that one was
    // lost or doubled while text around it was rewritten.
    EXPECT_EQ(a.value("inline_pictures").toInt(), b.value("inline_pictures").toInt());
  }
}

}  // namespace
