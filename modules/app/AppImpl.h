#pragma once
// IApp: every answer is read from section "App" of the application description at the moment it
// is asked for. Title, HomePage and UpUrl are returned with their macros expanded.
#include <common/CommonIntf.h>

#include <QSet>

class TAppImpl : public common::IApp {
 public:
  void* QueryInterface(const QUuid& iid) override;
  QString GetName() override;
  QString GetTitle() override;
  QString GetHomePage() override;
  QString GetUpdateUrl() override;
  QString GetModulePath() override;
  int GetUpdateVerType() override;
  int GetUpdateAccessType() override;
  QString GetVersion() override;
};

// Expands the macros "($Key)" of `text` from section "App" of `settings`.
//
// Matches are taken from `text` as given, left to right (the shortest text between "($" and the
// next ")"); each is replaced, everywhere in a working copy, by the key's value, itself expanded
// first. A key that is absent gives the empty text. A key that refers back to itself, directly or
// through other keys, gives the empty text where it recurs (`active` holds the keys being
// expanded, compared ignoring case as the description's keys are), and nesting deeper than
// kMaxMacroDepth expands to the empty text too.
inline constexpr int kMaxMacroDepth = 32;
QString ExpandMacros(common::TSettings& settings, const QString& text, QSet<QString> active = {},
                     int depth = 0);
