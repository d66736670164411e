#include "word/WordTextRep.h"

#include <QFileInfo>

#include "rules/DocumentKinds.h"
#include "word/WordOP.h"

TWordTextRep::TWordTextRep() {
  NewApp();
}
TWordTextRep::~TWordTextRep() {
  Close();
}

void TWordTextRep::NewApp() {
  app_ = std::make_unique<TWordApp>(false, false);
  app_->SetOnQuit([](TWordEventSink*) {});
  app_->SetOnDocumentChange([](TWordEventSink*) {});
}

const run::TKindTraits& TWordTextRep::Traits() const {
  static const run::TKindTraits traits{rules::ExtensionsOf(rules::TRuleKind::Word), true,
                                       run::TKindTraits::TSaveWhen::ChangedOrElsewhere, true,
                                       rules::TRuleKind::Word};
  return traits;
}

bool TWordTextRep::Open(const QString& path, bool readOnly, QString* error) {
  Close();
  ForgetNotices();
  doc_ = app_->Open(path, readOnly);
  if (!doc_) {
    *error = app_->ErrMsg();
    return false;
  }
  doc_->PageCount();
  return true;
}

void TWordTextRep::RestartApp() {
  try {
    app_.reset();
  } catch (...) {
  }
  NewApp();
}

int TWordTextRep::Apply(const run::TRules& rules, std::vector<int>* ruleCounts, QString* failure) {
  doc_->SetSelectionRange(0, 0);
  int count = 0;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const int n = ApplyRule(rules[i], failure);
    if (ruleCounts) ruleCounts->at(i) = n;
    count += n;
    if (!failure->isEmpty()) break;
  }
  return count;
}

int TWordTextRep::ApplyRule(const run::TRule& rule, QString* failure) {
  if (!rule.Active()) return 0;
  // A picture rule whose picture is missing is skipped without a word.
  if (rule.picture && !QFileInfo(rule.picturePath).isFile()) return 0;
  TWordDoc& doc = *doc_;
  // All the passes of one rule are one find operation with one step budget; once it is used up
  // the remaining passes do nothing and the rule fails.
  doc.StartFindOperation(findSteps_);
  auto pass = [&] {
    if (doc.FindStepsExhausted()) return 0;
    const int n = rule.picture
                      ? doc.ReplaceWithPicture(rule.find, rule.picturePath, rule.FindFormat(),
                                               rule.wildcards, rule.matchCase)
                      : doc.ReplaceText(rule.find, rule.replacement, rule.ReplaceFormat(),
                                        rule.FindFormat(), rule.wildcards, rule.matchCase);
    if (doc.FindStepsExhausted() && failure->isEmpty()) *failure = doc.ErrMsg();
    return n;
  };

  int count = 0;
  if (rule.word.body) {
    doc.SetView(0);
    doc.EscapeKey();
    doc.EscapeKey();
    count += pass();
    if (rule.word.textBoxes) {
      const int n = doc.ShapeCount();
      for (int i = 0; i < n; ++i) {
        if (std::unique_ptr<TWordShape> shape = doc.GetWordShape(i)) shape->Select();
        count += pass();
      }
    }
  }
  if (rule.word.headersFooters) {
    doc.SetView(2);
    count += pass();
    doc.SetView(1);
    count += pass();
    if (rule.word.textBoxes) {
      const int n = doc.HeaderShapeCount();
      for (int k = 1; k <= n; ++k) {
        doc.HeaderShapeItem(k)->Select();
        count += pass();
      }
    }
  }
  if (rule.word.notes) {
    for (int story : {2, 3}) {  // footnotes, endnotes
      doc.SelectStory(story);
      count += pass();
    }
  }
  if (rule.word.comments) {
    doc.SelectStory(4);
    count += pass();
  }
  return count;
}

bool TWordTextRep::Save(const QString& target, bool inPlace, QString* error) {
  const bool saved = inPlace ? doc_->Close(true) : doc_->SaveAs(target);
  if (!saved) *error = doc_->ErrMsg();
  return saved;
}

void TWordTextRep::Close() {
  if (!doc_) return;
  if (!doc_->IsClosed()) doc_->Close(false);
  KeepNoticesOf(doc_.get());
  doc_.reset();
}
