// LibreOffice headless, where installed: converts the engine's outputs to PDF (they must load), and
// legacy .doc files go through the converter (hostile ones end as open failures, never a hang).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Corpus.h"
#include "LibreOffice.h"
#include "WordFixture.h"
#include "rules/InspModel.h"
#include "word/WordTextRep.h"

using namespace wordtest;
using testsupport::CorpusDir;

namespace {

// The outputs only have to load and convert, so what the replacements produced is not compared
// here.
TEST(Office, OutputsConvertToPdf) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  QTemporaryDir dir;
  TDocSpec spec;
  // The search text "Acme Corporation" is split over a plain and a bold run, so its replacement
  // has to cross a run border before the file is handed on.
  spec.body = P({{"", "Acme Cor"}, {"<w:b/>", "poration"}}) + P("a,b公司");
  spec.headers = {P("眉公司")};
  QDir().mkpath(dir.filePath("in"));
  QStringList inputs{dir.filePath("in/fixture.docx")};
  ASSERT_TRUE(MakeDocx(inputs[0], spec));
  for (const char* name : {"sdt.docx", "textbox.docx", "Headers.docx"}) {
    QString src = CorpusDir() + "/docx/" + name;
    // A missing corpus document fails the test only where the corpus is required; elsewhere it is
    // left out and the generated fixture is still converted.
    ASSERT_TRUE(QFile::exists(src) || !testsupport::CorpusRequired()) << name;
    if (QFile::exists(src) && QFile::copy(src, dir.filePath(QString("in/") + name)))
      inputs << dir.filePath(QString("in/") + name);
  }
  TWordTextRep engine;
  const QString out = dir.filePath("out");
  // With an empty suffix and its own output folder, each result keeps the input's file name, and
  // the paths collected in `outputs` below rely on that.
  run::Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", out.toStdString()}};
  rules::TRuleList rules{WordRule("公司", "集团", true),
                         WordRule("Acme Corporation", "Globex Inc", true),
                         WordRule(",", "^p", true), WordRule("e", "E", true)};
  QStringList outputs;
  for (const QString& f : inputs) {
    run::Json row = {{"文件名", f.toStdString()}}, result;
    engine.ProcessFile(0, &row, result, &options, rules, {});
    outputs << out + "/" + QFileInfo(f).fileName();
  }
  const testsupport::TConversion conversion = testsupport::ConvertWithLibreOffice(
      outputs, QStringLiteral("pdf"), dir.filePath("pdf"), dir.filePath("profile"), 50000);
  ASSERT_TRUE(conversion.finished) << "LibreOffice did not finish";
  for (const QString& o : outputs) {
    // Only the last suffix is dropped, so "sdt.docx" is looked up as "sdt.pdf". An empty PDF
    // counts as a failure too.
    QFileInfo pdf(dir.filePath("pdf/" + QFileInfo(o).completeBaseName() + ".pdf"));
    EXPECT_TRUE(pdf.exists() && pdf.size() > 0) << o.toStdString() << "\n" << conversion.output;
  }
}

TEST(Office, HostileLegacyFilesEndAsOpenFailures) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  QDir broken(CorpusDir() + "/broken");
  WB_SKIP_WITHOUT_CORPUS(broken.exists());
  qputenv("WB_LEGACY_TIMEOUT_SEC", "20");
  QTemporaryDir dir;
  TWordTextRep engine;
  for (const QString& name : broken.entryList({"*.doc"}, QDir::Files)) {
    // The engine gets a copy because no output options are passed and the file may be rewritten in
    // place.
    QString copy = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(broken.filePath(name), copy));
    run::Json row = {{"文件名", copy.toStdString()}}, result;
    engine.ProcessFile(0, &row, result, nullptr, {WordRule("a", "b", true)}, {});
    std::string status = result.value("状态", std::string());
    // `rfind` with position 0 tests for a prefix. A damaged file that still opens and is processed
    // is accepted as well as an open failure; any other status fails.
    EXPECT_TRUE(status == "打开失败" || status.rfind("替换", 0) == 0) << name.toStdString();
  }
}

}  // namespace
