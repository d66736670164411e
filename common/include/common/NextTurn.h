#pragma once
// A call made once at the next turn of the event loop, however often it is asked for before then:
// work that only the next paint shows (a log window's new lines, a list's progress) is done once
// per turn instead of once per change. The call is posted at normal priority, so it runs before
// that turn's paints, which are posted at low priority.
#include <QObject>
#include <functional>

namespace common {

class TNextTurn {
 public:
  // `context` owns this object: a call still posted when it is destroyed is dropped.
  TNextTurn(QObject* context, std::function<void()> call)
      : context_(context), call_(std::move(call)) {}
  TNextTurn(const TNextTurn&) = delete;
  TNextTurn& operator=(const TNextTurn&) = delete;

  void Ask();     // the call is made at the next turn, once
  void Cancel();  // an asked call is not made
  bool Pending() const { return pending_; }
  void RunNow();  // an asked call is made at once instead

 private:
  QObject* context_;
  std::function<void()> call_;
  bool pending_ = false;
};

}  // namespace common
