#pragma once
// Command line of textswap.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "batch/Shard.h"
#include "run/RunSupport.h"

namespace cli {

struct TCliOptions {
  QStringList ruleFiles;
  int outType = 1;
  QString suffix = QStringLiteral("_改");
  QString outDir;
  bool recursive = false;
  QStringList masks;  // empty: the six document types
  int jobs = 0;       // 0: one per processor
  // Memory for the whole run in bytes, shared by the files processed at a time; 0: a quarter of
  // physical memory.
  std::uint64_t maxMemory = 0;
  QStringList paths;
  bool help = false;
  bool dryRun = false;        // --dry-run: count what would be replaced, write nothing
  bool verbose = false;       // -v: with --dry-run, every replacement in its context
  QString report;             // --report: JSON Lines, one object per file
  QStringList filesFrom;      // --files-from: lists of paths ("-": standard input)
  bool nulSeparated = false;  // -0: those lists are NUL-separated
  batch::TShard shard;        // --shard K/N
  QString resume;             // --resume: a report whose finished files are skipped

  // The save-options record {"outtype", "outsuffix", "outdir"} the engines read.
  run::Json SaveOptions() const;
};

// Parses the arguments after the program name. False with a message naming the problem.
bool ParseArguments(const QStringList& args, TCliOptions* options, QString* error);

// "512M", "2G", "65536": bytes with an optional K, M or G (powers of 1024); false when malformed.
bool ParseMemorySize(const QString& text, std::uint64_t* bytes);

QString HelpText();

}  // namespace cli
