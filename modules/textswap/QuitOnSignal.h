#pragma once
// SIGINT and SIGTERM close the window the way the user would: the handler only writes to a pipe
// (batch/StopSignal.h); a notifier on that pipe asks the application to quit from the event
// loop. A batch in progress finishes the file in hand and takes no further row; the converters
// this program started end with it and their folders go (legacy::ShutdownOffices at exit).
class QObject;

namespace textswap {

// Installs the handlers and the notifier (owned by `parent`). Also removes what killed runs left
// in the temporary folder.
void QuitOnStopSignal(QObject* parent);

}  // namespace textswap
