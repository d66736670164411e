#include "BatchWorker.h"

#include <QEventLoop>
#include <QMutexLocker>

namespace textswap {

TBatchWorker::TBatchWorker(batch::TKindRules rules, const run::Json& saveOptions,
                           batch::TRunMode mode)
    : rules_(std::move(rules)), saveOptions_(saveOptions), mode_(mode), context_(new QObject) {
  thread_.setObjectName(QStringLiteral("textswap-batch"));
  context_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
  thread_.start();
}

TBatchWorker::~TBatchWorker() {
  thread_.quit();
  thread_.wait();
  processor_.reset();  // the thread is gone: nothing else can use it
}

run::TOutcome TBatchWorker::Run(const QString& path, const run::SaveTarget& target) {
  {
    QMutexLocker lock(&mutex_);
    outcome_.reset();
  }
  const int ticket = ++ticket_;  // a late "done" of an earlier file must not end this wait
  QMetaObject::invokeMethod(
      context_,
      [this, path, target, ticket] {
        if (!processor_)
          processor_ = std::make_unique<batch::TFileProcessor>(
              rules_, saveOptions_.is_null() ? nullptr : &saveOptions_, mode_);
        run::TOutcome done = processor_->Process(path, target);
        {
          QMutexLocker lock(&mutex_);
          outcome_ = std::move(done);
          doneCondition_.wakeAll();
        }
        QMetaObject::invokeMethod(
            &waker_,
            [this, ticket] {
              if (waiting_ && ticket == ticket_) waiting_->quit();
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);

  QEventLoop loop;
  waiting_ = &loop;
  {
    QMutexLocker lock(&mutex_);
    if (outcome_) waiting_ = nullptr;
  }
  if (waiting_) loop.exec();
  waiting_ = nullptr;
  // The loop may also end because the application is quitting: the file in hand still finishes
  // before its outcome is taken.
  QMutexLocker lock(&mutex_);
  while (!outcome_) doneCondition_.wait(&mutex_);
  run::TOutcome out = std::move(*outcome_);
  outcome_.reset();
  return out;
}

}  // namespace textswap
