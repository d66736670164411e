#pragma once
// The folder of real Office files beside the checkout (WB_CORPUS_DIR, or the environment
// variable of that name). A developer without it skips the tests that read it; a CI run (CI=true
// in the environment) has it by construction, so there its absence fails those tests instead of
// letting them pass unseen.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cctype>
#include <string>

namespace testsupport {

inline QString CorpusDir() {
  const QByteArray env = qgetenv("WB_CORPUS_DIR");
  return env.isEmpty() ? QStringLiteral(WB_CORPUS_DIR) : QString::fromLocal8Bit(env);
}

inline bool CorpusRequired() {
  const QByteArray ci = qgetenv("CI").toLower();
  return ci == "true" || ci == "1";
}

// The files of the corpus folder `sub` ("docx", "broken", ...) that match `patterns`, as paths,
// sorted by name; none when the folder is missing.
inline QStringList CorpusFiles(const QString& sub, const QStringList& patterns) {
  const QDir dir(CorpusDir() + u'/' + sub);
  QStringList out;
  for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name))
    out << dir.filePath(name);
  return out;
}

// `text` as GoogleTest takes it in a test's name: every character but an ASCII letter or digit
// becomes "_".
inline std::string TestNameOf(std::string text) {
  for (char& ch : text)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return text;
}

// Names each case of a test parameterised over corpus files after its file ("Complex01").
inline std::string CorpusFileTestName(const ::testing::TestParamInfo<QString>& info) {
  return TestNameOf(QFileInfo(info.param).completeBaseName().toStdString());
}

}  // namespace testsupport

// Ends the current test (or SetUp) when `present` is false: skipped on a developer's machine,
// failed under CI.
#define WB_SKIP_WITHOUT_CORPUS(present)                                                    \
  do {                                                                                     \
    if (!(present)) {                                                                      \
      if (::testsupport::CorpusRequired())                                                 \
        FAIL() << "corpus missing under CI: " << ::testsupport::CorpusDir().toStdString(); \
      GTEST_SKIP() << "corpus not found: " << ::testsupport::CorpusDir().toStdString();    \
    }                                                                                      \
  } while (false)
