// Real LibreOffice: .doc/.xls/.ppt made from generated OOXML files open as OOXML twins, a change
// to the twin is converted back over an existing target, and nothing temporary stays behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include "FixtureTools.h"
#include "legacy/LegacyConvert.h"

namespace {

class LegacyRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(LegacyRoundTrip, OpenReplaceSaveBack) {
  WB_SKIP_WITHOUT_LIBREOFFICE();
  const QString legacyExt = QString::fromLatin1(GetParam());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString source = dir.filePath("source" + legacy::OoxmlExtensionFor("x." + legacyExt));
  ASSERT_TRUE(fixture::Make(source, {"Alpha 第一段", "Beta end"}));

  // A name a shell would mangle: paths never pass through one.
  const QString legacyFile = dir.filePath("报告 $(x) 'q'." + legacyExt);
  QString error;
  ASSERT_TRUE(legacy::SaveLegacy(source, legacyFile, &error)) << error.toStdString();
  EXPECT_TRUE(fixture::IsCompoundFile(legacyFile));

  const QString target = dir.filePath("target." + legacyExt.toUpper());
  ASSERT_TRUE(fixture::WriteAll(target, "previous"));
  QFile::setPermissions(target,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
  QString workFolder;
  {
    auto doc = legacy::TLegacyDocument::Open(legacyFile, &error);
    ASSERT_NE(doc, nullptr) << error.toStdString();
    const QString working = doc->WorkingPath();
    workFolder = QFileInfo(working).path();
    EXPECT_TRUE(working.endsWith(legacy::OoxmlExtensionFor(legacyFile)));
    const QString text = fixture::Text(working);
    EXPECT_TRUE(text.contains("Alpha")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第一段"))) << text.toStdString();
    ASSERT_TRUE(fixture::Replace(working, "Alpha", "Omega"));
    ASSERT_TRUE(legacy::SaveLegacy(working, target, &error)) << error.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(workFolder)) << "working folder outlived its document";
  EXPECT_TRUE(fixture::IsCompoundFile(target));
  EXPECT_EQ(QFile::permissions(target) & 0x7077,
            (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup) & 0x7077);
  // Only the source, the legacy file and the target: no temporary file beside the target.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
      << fixture::Entries(dir.path()).join(' ').toStdString();

  auto back = legacy::TLegacyDocument::Open(target, &error);
  ASSERT_NE(back, nullptr) << error.toStdString();
  const QString text = fixture::Text(back->WorkingPath());
  EXPECT_TRUE(text.contains("Omega")) << text.toStdString();
  EXPECT_FALSE(text.contains("Alpha")) << text.toStdString();
  EXPECT_TRUE(text.contains("Beta end")) << text.toStdString();
  back.reset();
  EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"wb-legacy-*"}, QDir::AllEntries).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LegacyRoundTrip, ::testing::Values("doc", "xls", "ppt"));

}  // namespace
