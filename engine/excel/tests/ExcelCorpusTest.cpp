// Real workbooks from the corpus: each opens and saves back byte for byte when nothing changed,
// survives a replacement that touches many cells (read back by openpyxl wherever openpyxl can
// read the original), and hostile packages end as open failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Corpus.h"
#include "XlsxFixture.h"
#include "excel/ExcelOP.h"

namespace {

using testsupport::CorpusFiles;

class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    files = CorpusFiles("xlsx", {"*.xlsx", "*.xlsm"});
    WB_SKIP_WITHOUT_CORPUS(!files.isEmpty());
    ASSERT_TRUE(dir.isValid());
  }
  QString CopyIn(const QString& file) {
    const QString copy = dir.filePath("in-" + QFileInfo(file).fileName());
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(file, copy));
    return copy;
  }
  QStringList files;
  QTemporaryDir dir;
};

TEST_F(Corpus, EveryWorkbookOpensAndSavesBackUnchanged) {
  TExcelApp app(false, false);
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const QString copy = CopyIn(file);
    std::unique_ptr<TExcelBook> book(app.OpenBook(copy, false));
    ASSERT_TRUE(book) << app.ErrMsg.toStdString();
    EXPECT_GE(book->SheetCount(), 1);
    // A search that finds nothing changes nothing.
    for (int i = 0; i < book->SheetCount(); ++i)
      EXPECT_FALSE(book->Sheets(i)->GetCells()->Replace("\x01never\x02", "x", false, false, nullptr,
                                                        nullptr));
    const QString out = dir.filePath("same-" + QFileInfo(file).completeBaseName() + ".xlsx");
    ASSERT_TRUE(book->SaveAs(out)) << book->ErrMsg.toStdString();
    EXPECT_EQ(pkgtest::ReadZip(out, true), pkgtest::ReadZip(copy, true));
  }
}

TEST_F(Corpus, ReplacementsInEveryCellTypeStayReadable) {
  TExcelApp app(false, false);
  QStringList originals, outputs;
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const QString copy = CopyIn(file);
    std::unique_ptr<TExcelBook> book(app.OpenBook(copy, false));
    ASSERT_TRUE(book) << app.ErrMsg.toStdString();
    bool any = false;
    for (int i = 0; i < book->SheetCount(); ++i) {
      auto cells = book->Sheets(i)->GetCells();
      // Letters in texts and formulas, digits in numbers, and a formatted replacement.
      any = cells->Replace("e", "E", false, true, nullptr, nullptr) || any;
      any = cells->Replace("1", "7", false, false, nullptr, nullptr) || any;
      nlohmann::ordered_json bold = {{"font_bold", true}, {"font_color", 255}};
      any = cells->Replace("q", "Q", false, true, nullptr, &bold) || any;
    }
    const QString out = dir.filePath("changed-" + QFileInfo(file).completeBaseName() + ".xlsx");
    ASSERT_TRUE(book->SaveAs(out)) << book->ErrMsg.toStdString();
    // What was saved opens again in this engine.
    std::unique_ptr<TExcelBook> again(app.OpenBook(out, true));
    EXPECT_TRUE(again) << app.ErrMsg.toStdString();
    // openpyxl needs many seconds for the larger workbooks; those are read back by this engine.
    if (any && QFileInfo(copy).size() < 100 * 1024) {
      originals << copy;
      outputs << out;
    }
  }
  QString error;
  nlohmann::json read = xltest::ReadWithOpenpyxl(originals + outputs, &error);
  ASSERT_FALSE(read.is_null()) << error.toStdString();
  for (int i = 0; i < originals.size(); ++i) {
    const auto& before = read[originals[i].toStdString()];
    const auto& after = read[outputs[i].toStdString()];
    if (before.contains("error")) continue;  // openpyxl cannot read the original either
    EXPECT_FALSE(after.contains("error")) << outputs[i].toStdString() << ": " << after.dump();
    if (!after.contains("error")) {
      EXPECT_EQ(after["sheets"], before["sheets"]);
    }
  }
}

TEST(CorpusBroken, HostilePackagesEndAsOpenFailures) {
  const QStringList files = CorpusFiles("broken", {"*.xlsx"});
  WB_SKIP_WITHOUT_CORPUS(!files.isEmpty());
  QTemporaryDir dir;
  TExcelApp app(false, false);
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const QString copy = dir.filePath(QFileInfo(file).fileName());
    ASSERT_TRUE(QFile::copy(file, copy));
    TExcelBook* book = app.OpenBook(copy, false);
    EXPECT_EQ(book, nullptr);
    EXPECT_FALSE(app.ErrMsg.isEmpty());
    delete book;
  }
  EXPECT_EQ(app.BookCount(), 0);
}

}  // namespace
