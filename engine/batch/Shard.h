#pragma once
// A stable share of a batch for one of N machines or jobs: every file goes to exactly one shard,
// chosen by a hash of its path relative to the folder that was walked, so machines that name the
// same folder by different absolute paths still agree.
#include <QString>
#include <QStringList>

namespace batch {

struct TShard {
  int index = 0;  // K, 1-based
  int count = 0;  // N; 0: no sharding
  bool Active() const { return count > 0; }
};

// "K/N" with 1 <= K <= N; false when malformed.
bool ParseShard(const QString& text, TShard* shard);

// What the hash is taken of: for a file found in a walked folder, its path below that folder
// ("a/x.docx"); for a file named directly (`named`), its path as given, cleaned ("./x.docx" is
// "x.docx").
QString ShardKey(const QString& path, const QString& subFolder, bool named);

// FNV-1a (64 bits) of the key's UTF-8 bytes, modulo N: the same on every machine and build.
bool InShard(const QString& key, const TShard& shard);

}  // namespace batch
