#include "JournalImpl.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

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
  const auto shown = [this](const QString& line) {
    return filter_.isEmpty() || LineMatches(line, filter_);
  };
  qsizetype dropped = 0, droppedShown = 0;
  if (maxLines_ > 0 && lines_.size() > maxLines_) {
    dropped = lines_.size() - maxLines_;
    for (qsizetype i = 0; i < std::min(dropped, shownCount_); ++i) droppedShown += shown(lines_[i]);
    lines_.erase(lines_.begin(), lines_.begin() + dropped);
  }
  TJournalForm* form = JournalForm();
  if (!form) {
    if (dropped > 0) inStep_ = false;
    return true;  // the window is gone (shutdown): the lines are kept all the same
  }
  QPlainTextEdit* mmo = form->mmo1;
  // Lines that went under a cap are cut from the front of the text, and new lines are appended,
  // instead of re-rendering the whole log (or all of its matching lines) on every new line.
  if (inStep_ && dropped > 0) {
    if (dropped < shownCount_) {
      if (droppedShown >= visibleCount_) {
        mmo->setPlainText(QString());
        visibleCount_ = 0;
      } else if (droppedShown > 0) {
        QTextCursor front(mmo->document());
        front.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                           static_cast<int>(droppedShown));
        front.removeSelectedText();
        visibleCount_ -= droppedShown;
      }
      shownCount_ -= dropped;
    } else {
      inStep_ = false;
    }
  }
  if (!inStep_ || shownCount_ > lines_.size()) {
    QStringList visible;
    for (const QString& line : lines_)
      if (shown(line)) visible << line;
    mmo->setPlainText(visible.join(QLatin1Char('\n')));
    visibleCount_ = visible.size();
  } else {
    for (qsizetype i = shownCount_; i < lines_.size(); ++i) {
      if (!shown(lines_[i])) continue;
      mmo->appendPlainText(lines_[i]);
      ++visibleCount_;
    }
  }
  inStep_ = true;
  shownCount_ = lines_.size();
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
  inStep_ = false;
  Refresh();
}

void TJournal::SetFilter(const QString& filter) {
  filter_ = filter;
  inStep_ = false;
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
