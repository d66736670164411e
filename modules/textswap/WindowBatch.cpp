#include "WindowBatch.h"

#include <QEventLoop>

#include "batch/StopSignal.h"

namespace textswap {

TWindowBatch::TWindowBatch(batch::TKindRules rules, const run::Json& saveOptions,
                           batch::TRunMode mode, std::vector<batch::TBatchItem> items, int jobs)
    : rules_(std::move(rules)), saveOptions_(saveOptions), mode_(mode), items_(std::move(items)) {
  QStringList sources, targets;
  for (const batch::TBatchItem& item : items_) {
    sources << item.path;
    targets << (item.target && !item.target->folderMissing ? item.target->path : QString());
  }
  // A few files per worker ahead of the row shown: enough to keep the workers busy, and a stop
  // ("清空", closing the window) leaves little beyond that row to finish.
  const int maxAhead = 2 * jobs;
  thread_ =
      std::thread([this, jobs, maxAhead, groups = batch::GroupDependentFiles(sources, targets)] {
        batch::RunBatch(
            items_, groups, jobs,
            [this] {
              return std::make_unique<batch::TFileProcessor>(
                  rules_, saveOptions_.is_null() ? nullptr : &saveOptions_, mode_);
            },
            [this](int index, const run::TOutcome& outcome) { OnOutcome(index, outcome); },
            [this] { return stop_.load() || batch::StopRequested(); }, maxAhead);
        {
          std::lock_guard lock(mutex_);
          finished_ = true;
        }
        changed_.notify_all();
        QMetaObject::invokeMethod(
            &waker_,
            [this] {
              if (waiting_) waiting_->quit();
            },
            Qt::QueuedConnection);
      });
}

TWindowBatch::~TWindowBatch() {
  Stop();
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    handed_.reset();
  }
  changed_.notify_all();
  thread_.join();
}

void TWindowBatch::Stop() {
  stop_ = true;
}

void TWindowBatch::OnOutcome(int index, const run::TOutcome& outcome) {
  std::unique_lock lock(mutex_);
  if (abandoned_) return;
  handed_ = outcome;
  handedIndex_ = index;
  changed_.notify_all();
  QMetaObject::invokeMethod(
      &waker_,
      [this] {
        if (waiting_) waiting_->quit();
      },
      Qt::QueuedConnection);
  // The batch holds its next file back until this one is taken.
  changed_.wait(lock, [&] { return !handed_ || abandoned_; });
}

std::pair<int, std::optional<run::TOutcome>> TWindowBatch::Next() {
  const int index = next_++;
  std::unique_lock lock(mutex_);
  // Outcomes come in list order; one past this index means this file was left out.
  const auto arrived = [&] { return (handed_ && handedIndex_ >= index) || finished_; };
  while (!arrived()) {
    lock.unlock();
    WaitForWake();
    lock.lock();
  }
  if (!handed_ || handedIndex_ != index) return {index, std::nullopt};
  std::optional<run::TOutcome> out = std::move(handed_);
  handed_.reset();
  lock.unlock();
  changed_.notify_all();
  return {index, std::move(out)};
}

void TWindowBatch::WaitForWake() {
  QEventLoop loop;
  waiting_ = &loop;
  const int code = loop.exec();
  waiting_ = nullptr;
  if (code == 0) return;
  // The application is quitting, and an event loop no longer runs: the files in hand still
  // finish before their outcomes are taken.
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return handed_.has_value() || finished_; });
}

}  // namespace textswap
