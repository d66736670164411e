#pragma once
// SIGINT and SIGTERM end a batch cleanly instead of killing it in the middle of a save: the
// handler only records the signal and writes one byte to a pipe (both async-signal-safe). The
// batch stops taking files, the file in hand finishes (its save is atomic: the target is either
// the old file or the new one), and the owner of the run ends its converters, removes its
// temporary folders and leaves. A second signal ends the process at once, for a user who will
// not wait; the next run sweeps what that leaves behind.
namespace batch {

// Installs the handlers (once per process). Returns the read end of the pipe the handler writes
// to (non-blocking, close-on-exec), or -1 when it could not be made.
int InstallStopSignals();

// The signal that asked the run to stop (SIGINT or SIGTERM); 0 while none did.
int StopSignal();
inline bool StopRequested() {
  return StopSignal() != 0;
}

// Writes one byte to the pipe without a signal, so a thread waiting on it wakes up.
void WakeStopWatchers();

// The exit status of a program ended by `signal` the way a shell reports it (128 + signal).
int ExitStatusForSignal(int signal);

}  // namespace batch
