// Footnotes, endnotes and comments under the rule options 脚注尾注 and 批注: each option on and
// off, formats resolved through the document's styles, find options and pictures in the notes,
// counts, and real documents that have them.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Corpus.h"
#include "WordFixture.h"
#include "rules/InspModel.h"
#include "rules/RuleListModel.h"
#include "word/WordTextRep.h"

using namespace wordtest;

using testsupport::CorpusDir;

namespace {

// `kind` is used for both the style and the element name: "footnote" with id 1 gives a
// footnoteReference element with w:id 1. The id has to match a note built by `Note`.
const std::string kRef(const char* kind, int id) {
  return std::string("<w:r><w:rPr><w:rStyle w:val=\"") + kind + "Reference\"/></w:rPr><w:" + kind +
         "Reference w:id=\"" + std::to_string(id) + "\"/></w:r>";
}

// The first run carries the note's own mark, and the text run begins with a space after it. That
// is why the expected note texts in this file start with a space. The text run has no format of
// its own, so its size can only come from the paragraph style.
std::string Note(const char* kind, int id, const std::string& style, const std::string& text) {
  return std::string("<w:") + kind + " w:id=\"" + std::to_string(id) +
         "\"><w:p><w:pPr><w:pStyle w:val=\"" + style +
         "\"/></w:pPr><w:r><w:rPr><w:rStyle w:val=\"" + style + "Ref\"/></w:rPr><w:" + kind +
         "Ref/></w:r><w:r><w:t xml:space=\"preserve\"> " + text + "</w:t></w:r></w:p></w:" + kind +
         ">";
}

// Footnote text 9 pt, endnote text 10 pt, comment text red; the body 10.5 pt, black.
TDocSpec NotesDoc() {
  TDocSpec spec;
  // "公司" stands once here, twice in the footnotes, once in the endnote and once in the comment.
  // The expected counts of the tests are sums of these.
  spec.body =
      "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t xml:space=\"preserve\">公司 正文"
      "</w:t></w:r>" +
      kRef("footnote", 1) + kRef("footnote", 2) + kRef("endnote", 1) +
      "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r></w:p>";
  // The two separator entries come first and have no text, so each adds an empty paragraph; the
  // expected footnote text therefore starts with "||".
  spec.footnotes =
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
      "</w:footnote><w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r>"
      "<w:continuationSeparator/></w:r></w:p></w:footnote>" +
      Note("footnote", 1, "FootnoteText", "公司 脚注 A") +
      Note("footnote", 2, "FootnoteText", "公司 second [图]");
  spec.endnotes = Note("endnote", 1, "EndnoteText", "公司 Acme 尾注");
  spec.comments =
      "<w:comment w:id=\"0\" w:author=\"T\" w:date=\"2024-01-01T00:00:00Z\" w:initials=\"T\">"
      "<w:p><w:pPr><w:pStyle w:val=\"CommentText\"/></w:pPr><w:r><w:t>公司 批注</w:t></w:r>"
      "</w:p></w:comment>";
  // Sizes are in half points: 21 is 10.5 pt, 18 is 9 pt and 20 is 10 pt. CommentText sets only a
  // colour and inherits its size from the defaults, so a search by 10.5 pt finds the comment as
  // well as the body.
  spec.styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"21\"/></w:rPr></w:rPrDefault>"
      "</w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/>"
      "</w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"FootnoteText\"><w:name w:val=\"footnote text\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:rPr><w:sz w:val=\"18\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"EndnoteText\"><w:name w:val=\"endnote text\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"CommentText\"><w:name w:val=\"annotation text\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:rPr><w:color w:val=\"FF0000\"/></w:rPr></w:style>";
  return spec;
}

struct Scopes {
  bool notes;
  bool comments;
};

// Sets both options in either direction. A new rule has notes on and comments off, so leaving one
// untouched would make a case depend on those defaults.
std::shared_ptr<rules::TInspModel> Rule(const char* find, const char* replacement, Scopes scopes) {
  auto rule = WordRule(QString::fromUtf8(find), QString::fromUtf8(replacement));
  rules::FindItem(*rule, rules::kScope, rules::kScopeNotes)->SetChecked(scopes.notes);
  rules::FindItem(*rule, rules::kScope, rules::kScopeComments)->SetChecked(scopes.comments);
  return rule;
}

class WordScope : public ::testing::Test {
 protected:
  // Processes a fresh copy of `spec` in place; the status's count, or -1.
  int Process(const TDocSpec& spec, const rules::TRuleList& rules) {
    // Each call gets a new file name, and `path_` then points to the last processed document,
    // which `Text` reads.
    path_ = dir_.filePath(QStringLiteral("doc%1.docx").arg(++n_));
    EXPECT_TRUE(MakeDocx(path_, spec));
    run::Json row = {{"文件名", path_.toStdString()}}, result;
    // Without output options the result is written over the input, so the same path is read
    // afterwards.
    engine_.ProcessFile(0, &row, result, nullptr, rules, {});
    const QString status = QString::fromStdString(result.value("状态", std::string()));
    // -1 keeps a failed file apart from a successful one with no replacements, which gives 0.
    if (!status.startsWith(QStringLiteral("替换"))) return -1;
    // Takes the digits between the two-character prefix and the single character at the end: a
    // status of five characters leaves 5 - 3 = 2 digits.
    return status.mid(2, status.size() - 3).toInt();
  }
  std::string Text(const char* part) { return PartText(Parts(path_)[part]); }

  QTemporaryDir dir_;
  QString path_;
  int n_ = 0;
  TWordTextRep engine_;
};

struct OnOffCase {
  Scopes scopes;
  int count;
  const char* footnotes;
  const char* endnotes;
  const char* comments;
};

TEST_F(WordScope, EachOptionOnAndOff) {
  // The body always contributes 1, the notes 2 + 1 = 3 and the comment 1, which gives 1, 4, 2 and
  // 5.
  const OnOffCase cases[] = {
      {{false, false}, 1, "|| 公司 脚注 A| 公司 second [图]", " 公司 Acme 尾注", "公司 批注"},
      {{true, false}, 4, "|| 集团 脚注 A| 集团 second [图]", " 集团 Acme 尾注", "公司 批注"},
      {{false, true}, 2, "|| 公司 脚注 A| 公司 second [图]", " 公司 Acme 尾注", "集团 批注"},
      {{true, true}, 5, "|| 集团 脚注 A| 集团 second [图]", " 集团 Acme 尾注", "集团 批注"},
  };
  for (const OnOffCase& c : cases) {
    // Prints the two options as digits, so "10" in a failure means notes on and comments off.
    SCOPED_TRACE(testing::Message() << c.scopes.notes << c.scopes.comments);
    EXPECT_EQ(Process(NotesDoc(), {Rule("公司", "集团", c.scopes)}), c.count);
    // The body is in scope in all four cases, so its text changes whatever the two options say.
    EXPECT_EQ(Text("word/document.xml"), "集团 正文");
    EXPECT_EQ(Text("word/footnotes.xml"), c.footnotes);
    EXPECT_EQ(Text("word/endnotes.xml"), c.endnotes);
    EXPECT_EQ(Text("word/comments.xml"), c.comments);
  }
}

// Find options and formats behave in the notes as in the body; formats come through the styles
// of the notes' own paragraphs.
struct RuleCase {
  const char* name;
  // Applied after the rule is built, so it can override the search text "公司" that each case starts
  // with.
  std::function<void(rules::TInspModel&)> set;
  int count;
};

TEST_F(WordScope, FindOptionsAndFormatsInNotesAndComments) {
  // The returned function keeps the two pointers and not copies of the text, so it must be given
  // string literals or something else that outlives the loop.
  auto format = [](const char* item, const char* value) {
    return [item, value](rules::TInspModel& r) {
      rules::FindItem(r, "", "原文本带格式")->SetChecked(true);
      rules::FindItem(r, "原文本带格式", QString::fromUtf8(item))->SetValue(value);
    };
  };
  // Each format fits only some of the five places: 9 pt the two footnotes, 10 pt the endnote, red
  // the comment, and 五号 (10.5 pt) the body and the comment. "ACME" occurs only as "Acme" in the
  // endnote, so it is found once without regard to case and not at all with it.
  const RuleCase cases[] = {
      {"FootnoteStyleSize", format("大小", "9"), 2},
      {"EndnoteStyleSize", format("大小", "10"), 1},
      {"CommentStyleColour", format("文本色", "255"), 1},
      {"BodyAndCommentSize", format("大小", "五号"), 2},
      {"Wildcards",
       [](rules::TInspModel& r) {
         rules::FindItem(r, "", "原文本")->SetValue("公[司]");
         rules::FindItem(r, "原文本", "含通配符")->SetChecked(true);
       },
       5},
      {"MatchCaseMisses",
       [](rules::TInspModel& r) {
         rules::FindItem(r, "", "原文本")->SetValue("ACME");
         rules::FindItem(r, "原文本", "区分大小写")->SetChecked(true);
       },
       0},
      {"NoCaseFinds",
       [](rules::TInspModel& r) { rules::FindItem(r, "", "原文本")->SetValue("ACME"); }, 1},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both scopes are on and a new rule is built for each case, so settings of one case do not
    // carry over to the next.
    auto rule = Rule("公司", "集团", {true, true});
    c.set(*rule);
    EXPECT_EQ(Process(NotesDoc(), {rule}), c.count);
  }
}

TEST_F(WordScope, PictureReplacesTextInAFootnote) {
  const QString png = dir_.filePath("p.png");
  ASSERT_TRUE(WriteTinyPng(png));
  // The picture mark occurs only in the second footnote, so exactly one replacement is expected.
  auto rule = Rule("[图]", "", {true, false});
  rules::FindItem(*rule, "", "替换方式")->SetValue(rules::kKindPicture);
  rules::FindItem(*rule, "新图片", "路径")->SetValue(png);
  EXPECT_EQ(Process(NotesDoc(), {rule}), 1);
  auto parts = Parts(path_);
  EXPECT_NE(parts["word/footnotes.xml"].find("<w:drawing>"), std::string::npos);
  // The other text of the notes stays, including "公司", which this rule does not search for; the
  // picture itself adds no text.
  EXPECT_EQ(PartText(parts["word/footnotes.xml"]), "|| 公司 脚注 A| 公司 second ");
  // The footnotes part needs its own relationship to the image, because ids are resolved per part.
  EXPECT_NE(parts["word/_rels/footnotes.xml.rels"].find("media/image"), std::string::npos);
}

// A rule file written before these options existed lists neither: it reads both as off and
// keeps giving what it gave, while a rule made new starts with notes on and comments off.
TEST_F(WordScope, OldRuleFilesKeepTheirMeaning) {
  // The list is set up for Word rules before the import, which then has to supply both options
  // that the text does not mention.
  rules::TRuleListModel list;
  rules::SetupRuleList(list, rules::TRuleKind::Word);
  ASSERT_TRUE(list.ImportRules(QStringLiteral(
      R"(<propertyitems><PropertyItem Version="1.0" ID="Word"><Item Caption="基本设置" Value="">)"
      R"(<Item Caption="启用" Value="true" /></Item><Item Caption="查找范围" Value="">)"
      R"(<Item Caption="页眉页脚" Value="false" /><Item Caption="文本框" Value="true" />)"
      R"(<Item Caption="正文" Value="true" /></Item><Item Caption="替换设置" Value="">)"
      R"(<Item Caption="原文本" Value="公司" /><Item Caption="新文本" Value="集团" /></Item>)"
      R"(</PropertyItem></propertyitems>)")));
  const rules::TRuleList old = list.Rules();
  ASSERT_EQ(old.size(), 1u);
  EXPECT_FALSE(rules::IsChecked(rules::FindItem(*old[0], rules::kScope, rules::kScopeNotes)));
  EXPECT_FALSE(rules::IsChecked(rules::FindItem(*old[0], rules::kScope, rules::kScopeComments)));
  // Only the occurrence in the body is replaced, which shows that the missing options act as off
  // in the engine and not just in the rule's items.
  EXPECT_EQ(Process(NotesDoc(), old), 1);

  // The counterpart: a new rule must not take over the off state that the import uses for missing
  // items.
  auto fresh = rules::NewRule(rules::TRuleKind::Word);
  EXPECT_TRUE(rules::IsChecked(rules::FindItem(*fresh, rules::kScope, rules::kScopeNotes)));
  EXPECT_FALSE(rules::IsChecked(rules::FindItem(*fresh, rules::kScope, rules::kScopeComments)));
}

// Real documents with a footnote, an endnote and a comment (transitional and strict): the
// options reach exactly the text of those parts.
TEST_F(WordScope, CorpusNotesAndComments) {
  for (const char* name : {"Complex01.docx", "Strict01.docx"}) {
    SCOPED_TRACE(name);
    const QString file = CorpusDir() + "/docx/" + name;
    // The skip ends the whole test and not just this turn of the loop, so the second document is
    // not tried when the first is missing.
    if (!QFile::exists(file)) GTEST_SKIP() << "corpus not found";
    int counts[2];
    // The options are off in the first pass and on in the second. The order matters: `path_` is
    // left at the copy processed with both on, and that one is read below.
    for (int on = 0; on < 2; ++on) {
      path_ = dir_.filePath(QStringLiteral("c%1.docx").arg(++n_));
      // A new copy for each pass, because the engine rewrites the file in place and the first pass
      // would otherwise change the input of the second.
      ASSERT_TRUE(QFile::copy(file, path_));
      run::Json row = {{"文件名", path_.toStdString()}}, result;
      engine_.ProcessFile(0, &row, result, nullptr, {Rule("This is a", "这是", {on == 1, on == 1})},
                          {});
      const QString status = QString::fromStdString(result.value("状态", std::string()));
      ASSERT_TRUE(status.startsWith(QStringLiteral("替换"))) << status.toStdString();
      counts[on] = status.mid(2, status.size() - 3).toInt();
    }
    // The difference is compared because the body may have occurrences of its own, which both
    // passes count. What remains is one each in the footnote, the endnote and the comment.
    EXPECT_EQ(counts[1] - counts[0], 3);
    auto parts = Parts(path_);
    EXPECT_NE(PartText(parts["word/footnotes.xml"]).find("这是 footnote."), std::string::npos);
    EXPECT_NE(PartText(parts["word/endnotes.xml"]).find("这是n endnote."), std::string::npos);
    EXPECT_NE(PartText(parts["word/comments.xml"]).find("这是 comment."), std::string::npos);
  }
}

}  // namespace
