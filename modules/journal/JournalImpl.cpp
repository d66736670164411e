#include "JournalImpl.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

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
  qsizetype dropped = 0;
  if (maxLines_ > 0 && lines_.size() > maxLines_) {
    dropped = lines_.size() - maxLines_;
    lines_.erase(lines_.begin(), lines_.begin() + dropped);
  }
  TJournalForm* form = JournalForm();
  if (!form) {
    if (dropped > 0) shownAll_ = false;
    return true;  // the window is gone (shutdown): the lines are kept all the same
  }
  QPlainTextEdit* mmo = form->mmo1;
  if (filter_.isEmpty()) {
    // Under a cap the oldest shown lines are cut from the front of the text instead of
    // re-rendering the capped log on every new line.
    if (shownAll_ && dropped > 0 && dropped < shownCount_) {
      QTextCursor front(mmo->document());
      front.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                         static_cast<int>(dropped));
      front.removeSelectedText();
      shownCount_ -= dropped;
    } else if (dropped > 0) {
      shownAll_ = false;
    }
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
