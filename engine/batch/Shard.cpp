/*
 * Reads a "K/N" text into a shard, builds the key a file is hashed by, and tells from that hash
 * whether the shard takes the file.
 */
#include "batch/Shard.h"

#include <QDir>
#include <QFileInfo>
#include <cstdint>

namespace batch {

bool ParseShard(const QString& text, TShard* shard) {
  const QStringList parts = text.trimmed().split(u'/');
  if (parts.size() != 2) return false;
  bool okK = false, okN = false;
  const int k = parts[0].toInt(&okK), n = parts[1].toInt(&okN);
  if (!okK || !okN || n < 1 || k < 1 || k > n) return false;
  *shard = {k, n};
  return true;
}

QString ShardKey(const QString& path, const QString& subFolder, bool named) {
  if (named) return QDir::cleanPath(path);
  const QString name = QFileInfo(path).fileName();
  return subFolder.isEmpty() ? name : subFolder + u'/' + name;
}

bool InShard(const QString& key, const TShard& shard) {
  if (!shard.Active()) return true;
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : key.toUtf8()) {
    // Where char is signed, a byte such as 0xE4 would otherwise sign-extend and flip the upper 56
    // bits too, giving another shard.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ull;
  }
  return static_cast<int>(hash % static_cast<std::uint64_t>(shard.count)) == shard.index - 1;
}

}  // namespace batch
