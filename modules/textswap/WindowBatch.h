#pragma once
// The window's batch: the files of the list run on worker threads as the command-line runner runs
// them (dependent files in list order, a save's sync and rename finished while the next file is
// worked on), and the user-interface thread takes the outcomes one by one in list order, handling
// its events (repaints, clicks, "清空") while it waits. The workers own the engines and never touch
// a widget; the rules and save options are copies taken when the batch started. The work runs at
// most a few files ahead of the row the window shows.
//
// Outcomes that are ready are taken without giving the event loop a turn for each; the events
// still run every few hundredths of a second, so fast rows do not each cost a repaint.
#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "batch/BatchRun.h"

class QEventLoop;

namespace textswap {

class TWindowBatch {
 public:
  // Files a worker may run ahead of the row shown, and outcomes waiting to be taken, per worker:
  // enough that the workers go on while the window repaints (every few hundredths of a second;
  // with two, a batch of small files ran 9% slower), and a stop still finishes only files that
  // are quick (a slow file holds the row shown back, so nothing gets far ahead of it).
  static constexpr int kAheadPerWorker = 8;

  // `mode`: a real run, or a preview that writes nothing. Starts the work at once.
  TWindowBatch(batch::TKindRules rules, const run::Json& saveOptions, batch::TRunMode mode,
               std::vector<batch::TBatchItem> items, int jobs);
  ~TWindowBatch();  // stops: the files in hand finish, their outcomes are dropped
  TWindowBatch(const TWindowBatch&) = delete;
  TWindowBatch& operator=(const TWindowBatch&) = delete;

  // Whether Next has items left to hand out.
  bool HasNext() const { return next_ < static_cast<int>(items_.size()); }
  // The next item in list order (its index into the items) and its outcome once it is done and
  // on disk, having run the calling thread's events meanwhile; no outcome when the batch stopped
  // before the file started.
  std::pair<int, std::optional<run::TOutcome>> Next();
  // Whether the item Next hands out next was started, so that its outcome comes (false when none
  // is left); waits as Next does, and takes nothing.
  bool NextComes();
  // No further file starts; the files in hand finish and still come out of Next.
  void Stop();
  // Whether the application began to quit while Next waited (the batch then stopped).
  bool Quitting() const { return quitting_; }

 private:
  void OnOutcome(int index, const run::TOutcome& outcome);  // on the thread that runs the batch
  // Runs the calling thread's events until an outcome was handed over or the batch returned.
  std::unique_lock<std::mutex> WaitForHanded();
  void WaitForWake();  // runs the calling thread's events until a wake or the application quits
  void Wake();         // from the batch's thread: ends the wait of the calling thread

  batch::TKindRules rules_;
  run::Json saveOptions_;
  batch::TRunMode mode_;
  std::vector<batch::TBatchItem> items_;
  int next_ = 0;                   // the item Next hands out next
  int maxWaiting_;                 // outcomes handed over and not yet taken, at most
  QElapsedTimer sinceEvents_;      // since the calling thread last handled its events
  QObject waker_;                  // lives in the calling thread: what wake calls run on
  QEventLoop* waiting_ = nullptr;  // the loop Next is in, on the calling thread
  bool quitting_ = false;

  // Handed across threads, in list order; the batch's thread waits while the queue is full.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<int, run::TOutcome>> handed_;
  bool finished_ = false;   // the batch returned: no more outcomes come
  bool abandoned_ = false;  // nobody takes outcomes any more
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace textswap
