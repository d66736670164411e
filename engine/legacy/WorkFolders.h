#pragma once
// Temporary folders of the legacy layer carry the id of the process that made them
// ("wb-legacy-<pid>-XXXXXX", "wb-lo-<pid>-XXXXXX"): a run removes its own when it ends, and a
// run after a crash (SIGKILL leaves no chance to clean up) removes those of processes that no
// longer live. The office processes this run starts name their profile on their command line,
// which is how "结束Office" finds them and only them.
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

namespace legacy {

// Texts that appear on the command line of every office (and bridge) process this process
// starts, and of no other: the prefix of its private profile folders, as a path and as the file
// URL LibreOffice is given.
QStringList OwnedOfficeMarkers();

namespace detail {

// A new folder "<temp>/<stem>-<pid>-XXXXXX"; nullptr when it cannot be made. Removes the leftovers
// of dead runs first (once per process).
std::unique_ptr<QTemporaryDir> MakeOwnedFolder(const QString& stem);

// Where LibreOffice puts the sockets of its pipes, whatever the temporary folder.
inline const QString kOfficePipes = QStringLiteral("/tmp");

// Removes "<folder>/wb-legacy-<pid>-*" and "<folder>/wb-lo-<pid>-*" whose process is gone, and in
// `pipes` the pipe sockets of this user's killed offices: accept pipes whose bridge process is
// gone, and the single-instance pipes of the profiles removed. Returns how many were removed.
int RemoveLeftoversOfDeadRuns(const QString& folder, const QString& pipes);

// The user installation an office is given for the profile folder `profile`: `profile`/user as a
// file URL (-env:UserInstallation=).
QString UserInstallationUrl(const QString& profile);

// The single-instance pipe an office makes for the profile folder `profile`:
// "OSL_PIPE_<uid>_SingleOfficeIPC_" and the MD5 of its UserInstallationUrl's UTF-16 code units,
// each byte in hex without a leading zero. An office that ends removes it; a killed one leaves it,
// under a name no later office uses.
QString SingleInstancePipeOf(const QString& profile);
// Removes that pipe of a profile whose office is gone, when it is this user's socket.
void RemoveSingleInstancePipe(const QString& profile, const QString& pipes = kOfficePipes);

}  // namespace detail
}  // namespace legacy
