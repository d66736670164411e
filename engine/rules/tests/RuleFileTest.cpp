/*
 * Puts one small rule document through ReadRuleFile in a range of byte encodings, then takes a
 * rule list through WriteRuleFile and back. Document builds the XML text, Encode turns it into
 * bytes, and the parameterised test writes those bytes to a temporary file, reads them and imports
 * the result into a Word list. The comparison is made on the imported find text, so a wrong
 * decoding shows up as a changed rule. The last test checks that both functions report paths they
 * cannot open.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "rules/RuleFile.h"
#include "rules/RuleListModel.h"

using namespace rules;

namespace {

// The find text goes into the attribute unescaped, so it must not hold quotes, ampersands or angle
// brackets. The arg call binds to the literal alone, so the declaration is joined on unchanged.
QString Document(const QString& declaration, const QString& find) {
  return declaration +
         QStringLiteral(R"(<propertyitems><PropertyItem Version="1.0" ID="Word">)"
                        R"(<Item Caption="替换设置" Value=""><Item Caption="原文本" Value="%1"/>)"
                        R"(</Item></PropertyItem></propertyitems>)")
             .arg(find);
}

QByteArray Encode(const char* codec, const QString& text) {
  // An encoder made from an unknown name is invalid. GB18030 is not one of the encodings Qt has
  // built in, so the check below names the codec when Qt's wider codec support lacks it.
  QStringEncoder encoder(codec);
  EXPECT_TRUE(encoder.isValid()) << codec;
  return encoder.encode(text);
}

struct EncodingCase {
  const char* name;
  QByteArray bytes;
  QString find;
};
void PrintTo(const EncodingCase& c, std::ostream* os) {
  *os << c.name;
}

const QString kChinese = QString::fromUtf8("替换甲乙");
const QString kGb18030Only = QString::fromUtf8("替换𠀀😀");  // four-byte GB18030 sequences

// The encoder writes no byte order mark by default, so the cases put it in front by hand. GB18030
// gives these common characters the same bytes as GB2312 and GBK, so it can stand in for both.
// GbkUndeclared has neither mark nor declaration, and its bytes are not valid UTF-8, which leaves
// the bytes themselves as the only clue.
std::vector<EncodingCase> EncodingCases() {
  const QString plain = Document("", kChinese);
  return {
      {"Utf8NoDeclaration", plain.toUtf8(), kChinese},
      {"Utf8Declared", Document(R"(<?xml version="1.0" encoding="UTF-8"?>)", kChinese).toUtf8(),
       kChinese},
      {"Utf8Bom", "\xEF\xBB\xBF" + plain.toUtf8(), kChinese},
      {"Utf16LeBom", "\xFF\xFE" + Encode("UTF-16LE", plain), kChinese},
      {"Utf16BeBom", "\xFE\xFF" + Encode("UTF-16BE", plain), kChinese},
      {"Utf16LeBomDeclared",
       "\xFF\xFE" +
           Encode("UTF-16LE", Document(R"(<?xml version="1.0" encoding="UTF-16"?>)", kChinese)),
       kChinese},
      {"Gb2312Declared",
       Encode("GB18030", Document(R"(<?xml version="1.0" encoding="GB2312"?>)", kChinese)),
       kChinese},
      {"GbkDeclared",
       Encode("GB18030", Document(R"(<?xml version='1.0' encoding='gbk'?>)", kChinese)), kChinese},
      {"Gb18030Declared",
       Encode("GB18030", Document(R"(<?xml version="1.0" encoding="GB18030"?>)", kGb18030Only)),
       kGb18030Only},
      {"GbkUndeclared", Encode("GB18030", plain), kChinese},
  };
}

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, ReadsTheRule) {
  const EncodingCase& c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath("rules.xml");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(c.bytes);
  // Closing flushes the buffered bytes; without it the reader could see an empty or partial file.
  file.close();
  QString text, error;
  ASSERT_TRUE(ReadRuleFile(path, &text, &error)) << error.toStdString();
  TRuleListModel list;
  SetupRuleList(list, TRuleKind::Word);
  ASSERT_TRUE(list.ImportRules(text));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(ValueOf(FindItem(*list.Entry(0).Rule, "", "原文本")), c.find);
}

INSTANTIATE_TEST_SUITE_P(Rules, EncodingTest, ::testing::ValuesIn(EncodingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RuleFile, WrittenAsUtf8AndReadBack) {
  TRuleListModel source;
  SetupRuleList(source, TRuleKind::PPT);
  auto rule = source.AddRule();
  // The value mixes a character outside the basic plane with three that need escaping in an XML
  // attribute, so encoding and escaping are tested together.
  source.EditItem(*rule, *FindItem(*rule, "", "原文本"), QString::fromUtf8("𠀀\"&<中"));
  QTemporaryDir dir;
  const QString path = dir.filePath("规则 文件.xml");
  QString error;
  ASSERT_TRUE(WriteRuleFile(path, WrapRules(source.ExportRules()), &error));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith(R"(<?xml version="1.0" encoding="UTF-8"?>)"));
  EXPECT_TRUE(bytes.contains(QString::fromUtf8("𠀀&quot;&amp;&lt;中").toUtf8()));
  QString text;
  ASSERT_TRUE(ReadRuleFile(path, &text, &error));
  TRuleListModel target;
  SetupRuleList(target, TRuleKind::PPT);
  ASSERT_TRUE(target.ImportRules(text));
  ASSERT_EQ(target.Count(), 1);
  EXPECT_EQ(target.Entry(0).Caption, QString::fromUtf8("[𠀀\"&<中]->文本"));
}

TEST(RuleFile, MissingFileAndUnwritableTarget) {
  QString text, error;
  EXPECT_FALSE(ReadRuleFile("/nonexistent/dir/rules.xml", &text, &error));
  EXPECT_FALSE(error.isEmpty());
  // Cleared so that the second check cannot pass on the message left by the failed read.
  error.clear();
  EXPECT_FALSE(WriteRuleFile("/nonexistent/dir/rules.xml", "<propertyitems/>", &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
