#pragma once
// Shared helpers of the PowerPoint engine tests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "Corpus.h"
#include "ppt/PPTOP.h"
#include "ppt/testing/PptxFixture.h"

namespace ppttest {

using testsupport::CorpusDir;

// Writes `deck` into `dir` and opens it.
inline std::unique_ptr<TPPTPresent> OpenDeck(TPPTApp& app, const QTemporaryDir& dir,
                                             const Deck& deck,
                                             const QString& name = QStringLiteral("deck.pptx")) {
  const QString path = dir.filePath(name);
  if (!WriteDeck(path, deck)) return nullptr;
  return std::unique_ptr<TPPTPresent>(app.OpenPresentation(path, false));
}

// The text of `shape` ("" when it has none).
inline QString TextOf(const TPPTShape* shape) {
  auto frame = shape ? shape->GetTextFrame() : nullptr;
  auto range = frame ? frame->GetTextRange() : nullptr;
  return range ? range->Text() : QString();
}

// The text of shape `shape` of slide `slide` ("" when it has none).
inline QString ShapeText(TPPTPresent& p, int slide, int shape) {
  return TextOf(p.GetSlides(slide)->GetShapes(shape));
}

inline std::string Slurp(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

}  // namespace ppttest
