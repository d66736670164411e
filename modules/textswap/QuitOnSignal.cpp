/*
 * Clears leftovers first, then ties the stop-signal pipe to a notifier; a negative pipe means none
 * is set up.
 */
#include "QuitOnSignal.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "batch/StopSignal.h"
#include "legacy/OfficeBridge.h"

namespace textswap {

void QuitOnStopSignal(QObject* parent) {
  legacy::RemoveLeftoversOfDeadRuns();
  const int pipe = batch::InstallStopSignals();
  if (pipe < 0) return;
  auto* notifier = new QSocketNotifier(pipe, QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [pipe] {
    char bytes[64];
    // Emptying the pipe stops repeated activations; the loop ends only if the pipe is
    // non-blocking.
    while (::read(pipe, bytes, sizeof bytes) > 0) {
    }
    if (batch::StopRequested()) QCoreApplication::quit();
  });
}

}  // namespace textswap
