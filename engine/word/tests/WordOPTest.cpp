// The application, document and shape wrappers: bookkeeping, errors and events.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "WordFixture.h"
#include "package/MemoryBudget.h"
#include "word/WordOP.h"

using namespace wordtest;

namespace {

class WordOPTest : public ::testing::Test {
 protected:
  // A failed write is recorded as a test failure, but the path is still returned. The page count
  // of 3 is what PageCount is checked against.
  QString Doc(const QString& name, const std::string& body = P("公司")) {
    TDocSpec spec;
    spec.body = body;
    spec.pages = 3;
    QString path = dir_.filePath(name);
    EXPECT_TRUE(MakeDocx(path, spec));
    return path;
  }
  // Belongs to the fixture, so it outlives the applications and documents local to a test body and
  // their files stay in place until these are gone.
  QTemporaryDir dir_;
};

TEST_F(WordOPTest, DocsBookkeepingAndDoubleClose) {
  TWordApp app;
  auto a = app.Open(Doc("a.docx"), false);
  auto b = app.Open(Doc("b.docx"), false);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(app.Count(), 2);
  // Positions start at 0 and follow the order of opening. Once the first document closes, the
  // second moves from 1 to 0.
  EXPECT_EQ(app.Docs(1), b.get());
  EXPECT_THROW(app.Docs(2), TWordError);
  EXPECT_TRUE(a->Close(false));
  EXPECT_EQ(app.Count(), 1);
  EXPECT_EQ(app.Docs(0), b.get());
  EXPECT_FALSE(a->Close(false));
  EXPECT_EQ(a->ErrMsg(), "already closed!");
  // A query on a closed document does not throw: it returns 0 and leaves the reason in ErrMsg.
  EXPECT_EQ(a->PageCount(), 0);
  EXPECT_EQ(a->ErrMsg(), "already closed!");
  EXPECT_EQ(b->PageCount(), 3);
  // Letting go of the document without calling Close also takes it off the application's list.
  b.reset();
  EXPECT_EQ(app.Count(), 0);
}

TEST_F(WordOPTest, OpenFailureLeavesReason) {
  TWordApp app;
  EXPECT_FALSE(app.Open(dir_.filePath("none.docx"), false));
  EXPECT_EQ(app.ErrCode(), -1);
  EXPECT_FALSE(app.ErrMsg().isEmpty());
  // A successful open clears the code and message left by the failed one.
  ASSERT_TRUE(app.Open(Doc("ok.docx"), false));
  EXPECT_EQ(app.ErrCode(), 0);
  EXPECT_TRUE(app.ErrMsg().isEmpty());
}

TEST_F(WordOPTest, ShapeBoundsAndViews) {
  const std::string box = "<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + P("框公司") +
                          "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
  TWordApp app;
  auto doc = app.Open(Doc("s.docx", P("公司") + box + box), false);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->ShapeCount(), 2);
  EXPECT_FALSE(doc->GetWordShape(-1));
  EXPECT_FALSE(doc->GetWordShape(2));
  auto shape = doc->GetWordShape(1);
  ASSERT_TRUE(shape);
  shape->Select();
  // The body and both boxes hold this text, so a count of 1 shows that only the selected box was
  // edited.
  EXPECT_EQ(doc->ReplaceText("公司", "集团", nullptr, nullptr, false, false), 1);
  doc->SetView(3);  // does nothing: the selection stays in the shape
  EXPECT_EQ(doc->ReplaceText("框", "盒", nullptr, nullptr, false, false), 1);
  doc->EscapeKey();
  // Back in the body, its own copy is still there to replace. Had the selection stayed in the box,
  // the count would be 0, as that copy is already changed.
  EXPECT_EQ(doc->ReplaceText("公司", "集团", nullptr, nullptr, false, false), 1);
  EXPECT_THROW(doc->HeaderShapeItem(1), TWordError);
}

TEST_F(WordOPTest, ShapesComeInDocumentOrderWithAlternateCopiesAsOne) {
  // A box of `text`, then whatever `more` the box's paragraph holds after it.
  const auto box = [](const std::string& text, const std::string& more = "") {
    return "<w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>" + text + "</w:t></w:r>" +
           more + "</w:p></w:txbxContent></v:textbox></v:shape></w:pict>";
  };
  const std::string nested = box("甲", "<w:r>" + box("乙") + "</w:r>");
  // Six text boxes are written but four shapes expected: the nested pair appears in both the
  // choice and the fallback and counts once, followed by one box in a later run and one in a table
  // cell.
  const std::string body = P("正文") + "<w:p><w:r><mc:AlternateContent><mc:Choice>" + nested +
                           "</mc:Choice><mc:Fallback>" + nested +
                           "</mc:Fallback></mc:AlternateContent></w:r><w:r>" + box("丙") +
                           "</w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r>" + box("丁") +
                           "</w:r></w:p></w:tc></w:tr></w:tbl>";
  const QStringList order = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                             QStringLiteral("丁")};
  TWordApp app;
  auto doc = app.Open(Doc("order.docx", body), false);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->ShapeCount(), order.size());
  for (int i = 0; i < order.size(); ++i) {
    doc->GetWordShape(i)->Select();
    // Replacing a text with itself changes nothing, yet its count tells which box is selected. It
    // also shows that an outer box does not include the text of the box nested in it.
    for (const QString& text : order)
      EXPECT_EQ(doc->ReplaceText(text, text, nullptr, nullptr, false, false),
                text == order[i] ? 1 : 0)
          << "shape " << i << " " << text.toStdString();
  }
}

TEST_F(WordOPTest, ShapesAreLookedForAgainOnlyAfterEditsThatMayMoveThem) {
  const auto box = [](const std::string& text) {
    return "<w:pict><v:shape><v:textbox><w:txbxContent>" + P(text) +
           "</w:txbxContent></v:textbox></v:shape></w:pict>";
  };
  // The three cases keep the box, delete it as a matched object, and lose it along with an emptied
  // run.
  const struct {
    const char* name;
    std::string body;
    const char* find;
    const char* repl;
    int shapesAfter;
  } cases[] = {
      {"texts rewritten", P("公司") + "<w:p><w:r>" + box("框") + "</w:r></w:p>", "公司", "集团", 1},
      {"an object deleted", "<w:p><w:r><w:t>甲</w:t></w:r><w:r>" + box("框") + "</w:r></w:p>",
       "甲^g", "乙", 0},
      // Malformed, but a text box all the same: it goes with the run the edit empties.
      {"an emptied run holding one",
       "<w:p><w:r><w:rPr><w:txbxContent>" + P("框") +
           "</w:txbxContent></w:rPr><w:t>甲</w:t></w:r>" + "<w:r><w:t>乙</w:t></w:r></w:p>",
       "甲", "", 0},
  };
  for (const auto& c : cases) {
    TWordApp app;
    auto doc = app.Open(Doc(QString::fromUtf8(c.name) + ".docx", c.body), false);
    ASSERT_TRUE(doc) << c.name;
    // Counting before the edit makes the document look its shapes up once, so a list left stale by
    // the edit would show in the second count.
    ASSERT_EQ(doc->ShapeCount(), 1) << c.name;
    EXPECT_EQ(doc->ReplaceText(QString::fromUtf8(c.find), QString::fromUtf8(c.repl), nullptr,
                               nullptr, false, false),
              1)
        << c.name;
    EXPECT_EQ(doc->ShapeCount(), c.shapesAfter) << c.name;
    if (c.shapesAfter == 0) continue;
    doc->GetWordShape(0)->Select();
    // The box must still be attached to the document's tree and editable after the edit to the
    // body.
    EXPECT_EQ(doc->ReplaceText("框", "盒", nullptr, nullptr, false, false), 1) << c.name;
  }
}

TEST_F(WordOPTest, SaveAsOwnPathAndUnreplaceableTarget) {
  const QString path = Doc("own.docx");
  TWordApp app;
  auto doc = app.Open(path, false);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->ReplaceText("公司", "集团", nullptr, nullptr, false, false), 1);
  // The target is the very file the document was opened from, and it must end up with the new
  // text.
  EXPECT_TRUE(doc->SaveAs(path)) << doc->ErrMsg().toStdString();
  EXPECT_EQ(PartText(Parts(path)["word/document.xml"]), "集团");

  const QString locked = dir_.filePath("locked.docx");
  {
    // The inner scope closes the file, so the content is on disk before write permission is taken
    // away.
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
  }
  QFile::setPermissions(locked, QFile::ReadOwner);
  EXPECT_FALSE(doc->SaveAs(locked));
  EXPECT_EQ(doc->ErrMsg(), QString("delete \"%1\" failed!").arg(locked));
  QFile f(locked);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // A refused save must leave the existing target as it was.
  EXPECT_EQ(f.readAll(), "keep me");
}

TEST_F(WordOPTest, ReadOnlyDocumentIsNotSavedOverItself) {
  const QString path = Doc("ro.docx");
  TWordApp app;
  auto doc = app.Open(path, true);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->ReplaceText("公司", "集团", nullptr, nullptr, false, false), 1);
  // A read-only document can be edited in memory, but closing it with saving requested fails and
  // the file keeps its old text.
  EXPECT_FALSE(doc->Close(true));
  EXPECT_EQ(PartText(Parts(path)["word/document.xml"]), "公司");
}

TEST_F(WordOPTest, EventsFireOnOpenCloseAndQuit) {
  int quits = 0, changes = 0;
  TWordEventSink* sender = nullptr;
  auto app = std::make_unique<TWordApp>();
  app->SetOnQuit([&](TWordEventSink* s) {
    ++quits;
    sender = s;
  });
  app->SetOnDocumentChange([&](TWordEventSink*) { ++changes; });
  auto doc = app->Open(Doc("e.docx"), false);
  EXPECT_EQ(changes, 1);
  doc->Close(false);
  EXPECT_EQ(changes, 2);
  auto left = app->Open(Doc("f.docx"), false);
  EXPECT_EQ(changes, 3);
  EXPECT_FALSE(app->EventSink().Invoke(7));
  // Taken while the application exists and later compared only as an address; it must not be
  // dereferenced after the reset.
  TWordEventSink* sink = &app->EventSink();
  // The application closes the documents still open when it quits.
  app.reset();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(sender, sink);
  // The test's handle outlives the application, and the document behind it reports itself closed
  // instead of failing on use.
  EXPECT_TRUE(left->IsClosed());
  EXPECT_FALSE(left->Close(false));
  EXPECT_EQ(left->ErrMsg(), "already closed!");
}

}  // namespace

namespace {

// A document whose tree would exceed the file's memory budget fails to open with the reason
// "文件过大"; the next, smaller document opens as usual.
TEST_F(WordOPTest, DocumentBeyondTheMemoryBudgetFailsToOpenAsTooLarge) {
  std::string body;
  for (int i = 0; i < 4000; ++i) body += P("一段普通的文字");
  // Both files are written before the budget is lowered, so the limit of 524288 bytes bears only
  // on opening them.
  const QString big = Doc("big.docx", body), small = Doc("small.docx");
  pkg::SetFileMemoryBudget(512 << 10);
  TWordApp app;
  EXPECT_FALSE(app.Open(big, false));
  EXPECT_EQ(app.ErrMsg(), QStringLiteral("文件过大"));
  // The failed open must not use up the budget for the document after it.
  EXPECT_TRUE(app.Open(small, false)) << app.ErrMsg().toStdString();
  // The budget is set through a free function and is not tied to this application, so it has to be
  // put back for later tests. The large file opening afterwards shows that the limit alone had
  // stopped it.
  pkg::SetFileMemoryBudget(0);
  EXPECT_TRUE(app.Open(big, false)) << app.ErrMsg().toStdString();
}

}  // namespace
