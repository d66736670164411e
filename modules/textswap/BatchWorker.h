#pragma once
// The window's batch on one worker thread: the user-interface thread hands over one file at a
// time and keeps handling events (repaints, clicks, "清空") until that file's outcome comes back
// as a queued call. The worker owns the engines and never touches a widget; the rules and save
// options it works with are copies taken when the batch started.
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <memory>
#include <optional>

class QEventLoop;

#include "batch/FileProcessor.h"

namespace textswap {

class TBatchWorker {
 public:
  // `mode`: a real run, or a preview that writes nothing.
  TBatchWorker(batch::TKindRules rules, const run::Json& saveOptions, batch::TRunMode mode = {});
  ~TBatchWorker();  // lets the file in hand finish, then ends the thread
  TBatchWorker(const TBatchWorker&) = delete;
  TBatchWorker& operator=(const TBatchWorker&) = delete;

  // Processes one file on the worker thread; returns when it is done, having run the calling
  // thread's events meanwhile.
  run::TOutcome Run(const QString& path, const run::SaveTarget& target);

 private:
  batch::TKindRules rules_;
  run::Json saveOptions_;
  batch::TRunMode mode_;
  QThread thread_;
  QObject* context_;  // lives in thread_: what queued calls to the worker run on
  QObject waker_;     // lives in the calling thread: what the worker's "done" call runs on
  QEventLoop* waiting_ = nullptr;                     // the loop Run is in, on the calling thread
  int ticket_ = 0;                                    // which Run that loop belongs to
  std::unique_ptr<batch::TFileProcessor> processor_;  // used on the worker thread only

  // The outcome of the file in hand, handed across threads.
  QMutex mutex_;
  QWaitCondition doneCondition_;
  std::optional<run::TOutcome> outcome_;
};

}  // namespace textswap
