#pragma once
// One spelling for every path of a file, whether the file exists yet or not: each folder resolved
// once (a batch's files share a few), where resolving each path would read every link on the way
// for every file.
#include <QHash>
#include <QString>

namespace run {

class TPathKeys {
 public:
  // The file a path names when it is read: a name that is itself a link is resolved whole.
  QString Of(const QString& path);
  // The folder entry a rename onto the path replaces: the folder resolved, a link kept as itself.
  QString EntryOf(const QString& path);

 private:
  QHash<QString, QString> folders_;  // as written -> resolved
};

}  // namespace run
