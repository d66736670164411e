#include "JournalImpl.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <common/QuiltModule.h>
#include <keystone/Factory.h>
#include "run/RunSupport.h"

#include "JournalForm.h"
#include "JournalLine.h"

namespace journal {

QWidget* TJournal::GetForm() {
  return JournalForm();
}

void TJournal::LogFmt(const QString& fmt, const QVariantList& args, keystone::IInterfacePtr sender,
                      int level) {
  Log(run::FormatLog(fmt, args), std::move(sender), level);
}

void TJournal::Log(const QString& msg, keystone::IInterfacePtr sender, int level) {
  const std::optional<Json> names =
      levelNames_.is_null() ? std::nullopt : std::optional<Json>(levelNames_);
  const QString levelText =
      level >= 0 && level <= 255 ? LevelText(static_cast<std::uint8_t>(level), names) : QString();
  lines_.append(
      FormatLine(QDateTime::currentDateTime(), levelText, common::ClassNameOf(sender.get()), msg));
  Refresh();
}

bool TJournal::Refresh() {
  if (maxLines_ > 0 && lines_.size() > maxLines_) {
    lines_.erase(lines_.begin(), lines_.begin() + (lines_.size() - maxLines_));
    shownAll_ = false;  // the oldest shown lines are gone
  }
  TJournalForm* form = JournalForm();
  if (!form) return true;  // the window is gone (shutdown): the lines are kept all the same
  QPlainTextEdit* mmo = form->mmo1;
  if (filter_.isEmpty()) {
    if (!shownAll_ || shownCount_ > lines_.size()) {
      mmo->setPlainText(lines_.join(QLatin1Char('\n')));
    } else {
      for (qsizetype i = shownCount_; i < lines_.size(); ++i) mmo->appendPlainText(lines_[i]);
    }
    shownAll_ = true;
    shownCount_ = lines_.size();
  } else {
    QStringList visible;
    for (const QString& line : lines_)
      if (LineMatches(line, filter_)) visible << line;
    mmo->setPlainText(visible.join(QLatin1Char('\n')));
    shownAll_ = false;
  }
  QTextCursor end = mmo->textCursor();
  end.movePosition(QTextCursor::End);
  mmo->setTextCursor(end);
  return true;
}

QString TJournal::GetText() {
  QString text;
  for (const QString& line : lines_) text += line + QStringLiteral("\r\n");
  return text;
}

void TJournal::GetLines(QStringList* lines) {
  if (lines) *lines = lines_;
}

void TJournal::SetMaxLines(int maxLines) {
  maxLines_ = maxLines;
}

void TJournal::Clear() {
  lines_.clear();
  shownAll_ = false;
  Refresh();
}

void TJournal::SetFilter(const QString& filter) {
  filter_ = filter;
  shownAll_ = false;
  Refresh();
}

void TJournal::SetLevelNames(const Json& names) {
  levelNames_ = names;
}

QString TJournal::GetModuleName() {
  return common::ThisLibraryFileName();
}

static keystone::TSingletonFactory gJournalFactory(common::IJournal::IID(),
                                                   [](int) -> keystone::IInterfacePtr {
                                                     return std::make_shared<TJournal>();
                                                   });

}  // namespace journal
