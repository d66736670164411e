#pragma once
// The resident LibreOffice of this run: legacy conversions go to a headless LibreOffice started
// on first need and kept for the rest of the run (one conversion at a time per office, a small
// pool when several workers convert at once). A conversion that times out or finds its office
// dead fails with the reason and the next one starts a fresh office. When no resident office can
// start, conversions fall back to one LibreOffice run per conversion.
#include <QtGlobal>
#include <vector>

namespace legacy {

// At most `count` resident offices at once (the runner's number of workers); 1 unless told.
void SetOfficeLimit(int count);

// Ends every resident office and removes its folders; a busy one is killed, its conversion
// fails. Runs by itself when the process exits normally; later conversions start a new office.
void ShutdownOffices();

// Removes the temporary folders of runs that were killed before they could remove them (their
// name carries the id of a process that no longer lives; only folders of this user), and the pipe
// sockets their killed offices left in /tmp. Programs call it when they start; the first folder a
// run makes sweeps as well.
int RemoveLeftoversOfDeadRuns();

// The process group ids of the resident offices now running.
std::vector<qint64> ResidentOfficeGroups();

}  // namespace legacy
