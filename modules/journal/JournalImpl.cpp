#include "JournalImpl.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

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

TJournal::~TJournal() {
  if (form_) form_->onRender = nullptr;
}

void TJournal::Log(const QString& msg, keystone::IInterfacePtr sender, int level) {
  const std::optional<Json> names =
      levelNames_.is_null() ? std::nullopt : std::optional<Json>(levelNames_);
  const QString levelText =
      level >= 0 && level <= 255 ? LevelText(static_cast<std::uint8_t>(level), names) : QString();
  lines_.append(
      FormatLine(QDateTime::currentDateTime(), levelText, common::ClassNameOf(sender.get()), msg));
  // The stored lines are final at once; the window shows them before it next paints.
  ApplyCap();
  TJournalForm* form = JournalForm();
  if (!form) {
    inStep_ = false;
    return;  // the window is gone (shutdown): the lines are kept all the same
  }
  if (form != form_) {
    form_ = form;
    form->onRender = [this] { Render(); };
  }
  form->ScheduleRender();
}

bool TJournal::Refresh() {
  if (form_) form_->CancelRender();
  ApplyCap();
  Render();
  return true;
}

void TJournal::ApplyCap() {
  if (maxLines_ <= 0 || lines_.size() <= maxLines_) return;
  const qsizetype dropped = lines_.size() - maxLines_;
  if (inStep_ && dropped < shownCount_) {
    // All of them are shown lines: cut from the front of the text area at the next Render.
    for (qsizetype i = 0; i < dropped; ++i)
      droppedVisible_ += filter_.isEmpty() || LineMatches(lines_[i], filter_);
    shownCount_ -= dropped;
  } else {
    inStep_ = false;  // lines never shown went too: the text area is rebuilt
  }
  lines_.erase(lines_.begin(), lines_.begin() + dropped);
}

void TJournal::Render() {
  const auto shown = [this](const QString& line) {
    return filter_.isEmpty() || LineMatches(line, filter_);
  };
  const qsizetype cut = std::exchange(droppedVisible_, 0);
  TJournalForm* form = JournalForm();
  if (!form) {
    inStep_ = false;
    return;
  }
  QPlainTextEdit* mmo = form->mmo1;
  // Lines that went under a cap are cut from the front of the text, and new lines are appended
  // in one edit, instead of re-rendering the whole log (or all of its matching lines).
  if (inStep_ && cut > 0) {
    if (cut >= visibleCount_) {
      mmo->setPlainText(QString());
      visibleCount_ = 0;
    } else {
      QTextCursor front(mmo->document());
      front.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(cut));
      front.removeSelectedText();
      visibleCount_ -= cut;
    }
  }
  if (!inStep_ || shownCount_ > lines_.size()) {
    QStringList visible;
    for (const QString& line : lines_)
      if (shown(line)) visible << line;
    mmo->setPlainText(visible.join(QLatin1Char('\n')));
    visibleCount_ = visible.size();
  } else {
    QStringList added;
    for (qsizetype i = shownCount_; i < lines_.size(); ++i)
      if (shown(lines_[i])) added << lines_[i];
    // One block per line, as appending them one by one makes, but laid out only where shown.
    if (!added.isEmpty()) mmo->appendPlainText(added.join(QLatin1Char('\n')));
    visibleCount_ += added.size();
  }
  inStep_ = true;
  shownCount_ = lines_.size();
  QTextCursor end = mmo->textCursor();
  end.movePosition(QTextCursor::End);
  mmo->setTextCursor(end);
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
