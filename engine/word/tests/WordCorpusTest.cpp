// The real documents of the shared corpus: every one opens, saving without a rule keeps every part,
// replacing everywhere gives a package that opens again, and hostile files fail cleanly.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Corpus.h"
#include "WordFixture.h"
#include "word/WordOP.h"

using namespace wordtest;
using testsupport::CorpusDir;
using testsupport::CorpusFiles;

namespace {

// Works on copies in a temporary folder of its own, so the corpus is never opened for writing.
class CorpusTest : public ::testing::Test {
 protected:
  // Only the docx folder is looked for, so without it the hostile-file test is skipped too.
  void SetUp() override { WB_SKIP_WITHOUT_CORPUS(QDir(CorpusDir() + "/docx").exists()); }
  QString Copy(const QString& src) {
    QString dst = tmp_.filePath(QFileInfo(src).fileName());
    // QFile::copy refuses to overwrite, so a file of the same name left by an earlier copy has to
    // go first.
    QFile::remove(dst);
    EXPECT_TRUE(QFile::copy(src, dst));
    // A copy takes over the permissions of its source, and a read-only corpus would otherwise give
    // read-only copies.
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
    return dst;
  }
  QTemporaryDir tmp_;
};

TEST_F(CorpusTest, EveryDocumentOpensAndSavesUnchanged) {
  const QStringList files = CorpusFiles("docx", {"*.docx", "*.docm"});
  // Without this an empty listing would pass with no document tested.
  ASSERT_FALSE(files.isEmpty());
  for (const QString& src : files) {
    SCOPED_TRACE(src.toStdString());
    QString in = Copy(src), out = tmp_.filePath("saved-" + QFileInfo(src).fileName());
    TWordApp app;
    auto doc = app.Open(in, false);
    ASSERT_TRUE(doc) << app.ErrMsg().toStdString();
    EXPECT_GE(doc->PageCount(), 1);
    ASSERT_TRUE(doc->SaveAs(out)) << doc->ErrMsg().toStdString();
    EXPECT_TRUE(doc->Close(false));
    // The packages are compared by their entries, not as raw zip bytes. `in` was closed without
    // saving, so it still holds the original.
    EXPECT_EQ(pkgtest::ReadZip(in, true), pkgtest::ReadZip(out, true));
  }
}

TEST_F(CorpusTest, ReplacingEverywhereKeepsDocumentsReadable) {
  for (const QString& src : CorpusFiles("docx", {"*.docx", "*.docm"})) {
    SCOPED_TRACE(src.toStdString());
    QString in = Copy(src), out = tmp_.filePath("r-" + QFileInfo(src).fileName());
    TWordApp app;
    auto doc = app.Open(in, false);
    ASSERT_TRUE(doc);
    run::Json fmt = {{"font_bold", true}, {"font_name", "黑体"}};
    // Visits the body, its shapes, both header and footer views and their shapes, much as the
    // replacement engine does.
    auto everywhere = [&](const QString& find, const QString& repl, const run::Json* f, bool wild) {
      int n = 0;
      doc->SetView(0);
      n += doc->ReplaceText(find, repl, f, nullptr, wild, false);
      for (int i = 0, c = doc->ShapeCount(); i < c; ++i) {
        doc->GetWordShape(i)->Select();
        n += doc->ReplaceText(find, repl, f, nullptr, wild, false);
      }
      for (int v : {1, 2}) {
        doc->SetView(v);
        n += doc->ReplaceText(find, repl, f, nullptr, wild, false);
      }
      for (int k = 1, c = doc->HeaderShapeCount(); k <= c; ++k) {
        doc->HeaderShapeItem(k)->Select();
        n += doc->ReplaceText(find, repl, f, nullptr, wild, false);
      }
      return n;
    };
    // The counts are ignored, since a given document need not contain the text. This call splits
    // paragraphs and sets a format; the next deletes each "e" with the character after it, and the
    // third turns "a1" into "1a".
    everywhere("the", "THE^pX", &fmt, false);
    everywhere("e^?", "", nullptr, false);
    everywhere("([a-z])([0-9])", "\\2\\1", nullptr, true);
    everywhere("的", "之", nullptr, false);
    ASSERT_TRUE(doc->SaveAs(out)) << doc->ErrMsg().toStdString();
    doc->Close(false);
    auto again = app.Open(out, false);
    ASSERT_TRUE(again) << app.ErrMsg().toStdString();
    // Every changed XML part still parses.
    for (auto& [name, bytes] : pkgtest::ReadZip(out)) {
      // The length check comes first because size() - 4 would wrap round for a shorter name.
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
      pugi::xml_document x;
      EXPECT_TRUE(x.load_buffer(bytes.data(), bytes.size())) << name;
    }
  }
}

TEST_F(CorpusTest, HostileFilesFailToOpenOrOpenCleanly) {
  const QStringList files = CorpusFiles("broken", {"*.docx"});
  ASSERT_FALSE(files.isEmpty());
  for (const QString& src : files) {
    SCOPED_TRACE(src.toStdString());
    QString in = Copy(src);
    // Taken before the engine sees the file, for the comparison at the end. The inner block closes
    // the file again before Open.
    QByteArray before;
    {
      QFile f(in);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      before = f.readAll();
    }
    TWordApp app;
    auto doc = app.Open(in, false);
    if (!doc) {
      EXPECT_FALSE(app.ErrMsg().isEmpty());
      EXPECT_EQ(app.ErrCode(), -1);
      EXPECT_FALSE(app.ErrMsg().startsWith("rpc", Qt::CaseInsensitive));
    } else {
      // An edit in memory makes the last check meaningful: closing without saving must leave the
      // file as it was.
      doc->ReplaceText("a", "b", nullptr, nullptr, false, false);
      doc->Close(false);
    }
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "a hostile file was written to";
  }
}

}  // namespace
