#include "ppt/PPTTextRep.h"

#include "ppt/PPTOP.h"

TPPTTextRep::TPPTTextRep() : app_(std::make_unique<TPPTApp>(false, false)) {}

TPPTTextRep::~TPPTTextRep() {
  Close();
}

const run::TKindTraits& TPPTTextRep::Traits() const {
  static const run::TKindTraits traits{{QStringLiteral(".ppt"), QStringLiteral(".pptx")},
                                       true,
                                       run::TKindTraits::TSaveWhen::Always,
                                       false,
                                       rules::TRuleKind::PPT};
  return traits;
}

bool TPPTTextRep::Open(const QString& path, QString* error) {
  Close();
  present_.reset(app_->OpenPresentation(path, false));
  if (!present_) *error = app_->ErrMsg;
  return present_ != nullptr;
}

void TPPTTextRep::RestartApp() {
  app_.reset();
  app_ = std::make_unique<TPPTApp>(false, false);
}

int TPPTTextRep::Apply(const run::TRules& rules) {
  int total = 0;
  for (const run::TRule& rule : rules) {
    if (!rule.Active()) continue;
    total += present_->ReplaceAll(rule.find, rule.replacement, rule.matchCase, rule.wholeWords,
                                  false, rule.FindFormat(), rule.ReplaceFormat());
  }
  return total;
}

bool TPPTTextRep::Save(const QString& target, bool /*inPlace*/, QString* error) {
  const bool saved = present_->SaveAs(target);
  if (!saved) *error = present_->ErrMsg;
  return saved;
}

void TPPTTextRep::Close() {
  present_.reset();  // closes without saving
}
