/*
 * Lends resident LibreOffice processes to conversions, one caller per office, and starts new ones
 * up to a limit. ConvertOnResidentOffice acquires an office, converts and releases it; callers
 * wait on a condition variable when all slots are taken. One mutex guards the lists, counters and
 * cached start failure, but slow work (starting an office, converting, destroying one) happens
 * outside it. A generation number lets Shutdown retire offices that are out on loan.
 */
#include "legacy/OfficePool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "legacy/OfficeBridge.h"
#include "legacy/OfficeConverter.h"
#include "legacy/ResidentOffice.h"

namespace legacy {
namespace detail {
namespace {

// Unset, non-numeric, zero or negative values all give 120.
int StartSeconds() {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue("WB_LEGACY_START_SEC", &ok);
  return ok && value > 0 ? value : 120;
}

class OfficePool {
 public:
  // Never destroyed: the exit handler and late conversions may still reach it.
  static OfficePool& Instance() {
    static OfficePool* pool = new OfficePool;
    return *pool;
  }

  // Values below 1 count as 1. Raising the limit may let several waiters start at once, hence
  // notify_all; lowering it ends no office, it only holds back new starts.
  void SetLimit(int count) {
    std::lock_guard lock(mutex_);
    limit_ = std::max(1, count);
    changed_.notify_all();
  }

  // An office for one conversion, or nullptr with `reason` when none can start.
  std::unique_ptr<TResidentOffice> Acquire(const QString& soffice, QString* reason) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!unavailableFor_.isEmpty() && unavailableFor_ == soffice) {
        *reason = unavailableReason_;
        return nullptr;
      }
      if (!idle_.empty()) {
        auto office = std::move(idle_.back());
        idle_.pop_back();
        busy_.insert(office.get());
        return office;
      }
      if (running_ < limit_) {
        // The slot is claimed before the lock is dropped. Otherwise two threads under a limit of 1
        // could both see 0 running and both start an office.
        ++running_;
        lock.unlock();
        QString error;
        auto office = TResidentOffice::Start(soffice, StartSeconds(), &error);
        lock.lock();
        if (!office) {
          --running_;
          unavailableFor_ = soffice;
          unavailableReason_ = error;
          changed_.notify_all();
          // Back to the top, where the failure just cached fills in the reason and ends the call.
          // The waiters woken above leave the same way if they ask for the same program.
          continue;
        }
        if (!exitHookSet_) {
          std::atexit(ShutdownOffices);
          exitHookSet_ = true;
        }
        busy_.insert(office.get());
        officeGeneration_[office.get()] = generation_;
        return office;
      }
      changed_.wait(lock);
    }
  }

  void Release(std::unique_ptr<TResidentOffice> office) {
    std::unique_ptr<TResidentOffice> drop;
    {
      std::lock_guard lock(mutex_);
      busy_.erase(office.get());
      // An office lent at generation 0 comes back after one Shutdown to find generation 1, so it
      // is dropped even if it still works.
      const bool current = officeGeneration_[office.get()] == generation_;
      if (office->Usable() && current) {
        idle_.push_back(std::move(office));
      } else {
        officeGeneration_.erase(office.get());
        drop = std::move(office);
        --running_;
      }
      // One release frees one office or one slot, enough for a single waiter.
      changed_.notify_one();
    }
    drop.reset();  // shuts the office down outside the lock
  }

  void Shutdown() {
    std::vector<std::unique_ptr<TResidentOffice>> idle;
    {
      std::lock_guard lock(mutex_);
      idle.swap(idle_);
      for (const auto& office : idle) officeGeneration_.erase(office.get());
      running_ -= static_cast<int>(idle.size());
      ++generation_;  // busy offices are dropped when they come back
      // The converting thread still owns these offices, so they are only killed here and stay
      // counted in running_ until Release. The pointers are valid because Release removes them
      // under this same lock before destroying anything.
      for (TResidentOffice* office : busy_) office->Kill();
      // Lets the next conversion try a start again after an earlier failure.
      unavailableFor_.clear();
    }
    idle.clear();
  }

  std::vector<qint64> Groups() {
    std::lock_guard lock(mutex_);
    std::vector<qint64> groups;
    for (const auto& office : idle_) groups.push_back(office->GroupId());
    for (TResidentOffice* office : busy_) groups.push_back(office->GroupId());
    return groups;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<TResidentOffice>> idle_;
  // Not owned: the unique_ptr is with the caller of Acquire.
  std::set<TResidentOffice*> busy_;
  std::map<TResidentOffice*, int> officeGeneration_;
  int generation_ = 0;
  int running_ = 0;  // started and not yet dropped: idle or busy
  int limit_ = 1;
  bool exitHookSet_ = false;
  QString unavailableFor_;  // the soffice that could not start, cached for the run
  QString unavailableReason_;
};

}  // namespace

TPoolOutcome ConvertOnResidentOffice(const QString& soffice, const QString& input,
                                     const QString& output, const QString& filterName,
                                     QString* error, QString* reason) {
  OfficePool& pool = OfficePool::Instance();
  std::unique_ptr<TResidentOffice> office = pool.Acquire(soffice, reason);
  if (!office) return TPoolOutcome::Unavailable;
  const bool ok = office->Convert(input, output, filterName, TimeoutSeconds(), error);
  // Released after a failure too, or the slot would stay taken and later callers could wait
  // forever.
  pool.Release(std::move(office));
  return ok ? TPoolOutcome::Converted : TPoolOutcome::Failed;
}

}  // namespace detail

void SetOfficeLimit(int count) {
  detail::OfficePool::Instance().SetLimit(count);
}

void ShutdownOffices() {
  detail::OfficePool::Instance().Shutdown();
}

std::vector<qint64> ResidentOfficeGroups() {
  return detail::OfficePool::Instance().Groups();
}

}  // namespace legacy
