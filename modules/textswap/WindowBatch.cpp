#include "WindowBatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>

#include "batch/StopSignal.h"

namespace textswap {

TWindowBatch::TWindowBatch(batch::TKindRules rules, const run::Json& saveOptions,
                           batch::TRunMode mode, std::vector<batch::TBatchItem> items, int jobs)
    : rules_(std::move(rules)),
      saveOptions_(saveOptions),
      mode_(mode),
      items_(std::move(items)),
      maxWaiting_(kAheadPerWorker * jobs) {
  sinceEvents_.start();
  // A few files per worker ahead of the row shown (as many as may wait to be taken): enough to
  // keep the workers busy, and a stop ("清空", closing the window) finishes only the files in hand.
  thread_ = std::thread([this, jobs, groups = batch::GroupDependentItems(items_)] {
    batch::RunBatch(
        items_, groups, jobs,
        [this] {
          return std::make_unique<batch::TFileProcessor>(
              rules_, saveOptions_.is_null() ? nullptr : &saveOptions_, mode_);
        },
        [this](int index, const run::TOutcome& outcome) { OnOutcome(index, outcome); },
        [this] { return stop_.load() || batch::StopRequested(); }, maxWaiting_);
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
    Wake();
  });
}

TWindowBatch::~TWindowBatch() {
  Stop();
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    handed_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void TWindowBatch::Stop() {
  stop_ = true;
}

void TWindowBatch::Wake() {
  QMetaObject::invokeMethod(
      &waker_,
      [this] {
        if (waiting_) waiting_->quit();
      },
      Qt::QueuedConnection);
}

void TWindowBatch::OnOutcome(int index, const run::TOutcome& outcome) {
  std::unique_lock lock(mutex_);
  // The batch holds further files back while the walk is behind.
  changed_.wait(lock, [&] { return static_cast<int>(handed_.size()) < maxWaiting_ || abandoned_; });
  if (abandoned_) return;
  handed_.emplace_back(index, outcome);
  lock.unlock();
  changed_.notify_all();
  Wake();
}

std::unique_lock<std::mutex> TWindowBatch::WaitForHanded() {
  // The events (repaints above all) get a turn every few hundredths of a second, not for each
  // row: until the turn is due, the wait for an outcome does not run them.
  constexpr qint64 kEventsEveryMs = 40;
  const auto eventsDue = [&] { return sinceEvents_.elapsed() >= kEventsEveryMs; };
  if (eventsDue()) {
    QCoreApplication::processEvents();
    sinceEvents_.restart();
  }
  std::unique_lock lock(mutex_);
  const auto arrived = [&] { return !handed_.empty() || finished_; };
  while (!arrived()) {
    if (!eventsDue()) {
      changed_.wait_for(lock, std::chrono::milliseconds(kEventsEveryMs - sinceEvents_.elapsed()),
                        arrived);
      continue;
    }
    lock.unlock();
    WaitForWake();
    sinceEvents_.restart();
    lock.lock();
  }
  return lock;
}

std::pair<int, std::optional<run::TOutcome>> TWindowBatch::Next() {
  const int index = next_++;
  std::unique_lock lock = WaitForHanded();
  // Outcomes come in list order; a later one first means this file was left out.
  if (handed_.empty() || handed_.front().first != index) return {index, std::nullopt};
  std::optional<run::TOutcome> out = std::move(handed_.front().second);
  handed_.pop_front();
  lock.unlock();
  changed_.notify_all();
  return {index, std::move(out)};
}

bool TWindowBatch::NextComes() {
  if (!HasNext()) return false;
  const std::unique_lock lock = WaitForHanded();
  return !handed_.empty() && handed_.front().first == next_;
}

void TWindowBatch::WaitForWake() {
  QEventLoop loop;
  waiting_ = &loop;
  const int code = loop.exec();
  waiting_ = nullptr;
  if (code == 0) return;
  // The application is quitting (the window was closed), and an event loop no longer runs: no
  // further file starts, and the files in hand still finish before their outcomes are taken.
  quitting_ = true;
  Stop();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !handed_.empty() || finished_; });
}

}  // namespace textswap
