#include "common/NextTurn.h"

namespace common {

void TNextTurn::Ask() {
  if (pending_) return;
  pending_ = true;
  // A call posted before a Cancel finds nothing pending and does nothing.
  QMetaObject::invokeMethod(
      context_, [this] { RunNow(); }, Qt::QueuedConnection);
}

void TNextTurn::Cancel() {
  pending_ = false;
}

void TNextTurn::RunNow() {
  if (!pending_) return;
  pending_ = false;
  call_();
}

}  // namespace common
