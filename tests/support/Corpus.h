#pragma once
// The folder of real Office files beside the checkout (WB_CORPUS_DIR, or the environment
// variable of that name). A developer without it skips the tests that read it; a CI run (CI=true
// in the environment) has it by construction, so there its absence fails those tests instead of
// letting them pass unseen.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace testsupport {

inline QString CorpusDir() {
  const QByteArray env = qgetenv("WB_CORPUS_DIR");
  return env.isEmpty() ? QStringLiteral(WB_CORPUS_DIR) : QString::fromLocal8Bit(env);
}

inline bool CorpusRequired() {
  const QByteArray ci = qgetenv("CI").toLower();
  return ci == "true" || ci == "1";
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
