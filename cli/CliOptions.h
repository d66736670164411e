#pragma once
// Command line of textswap.
#include <QString>
#include <QStringList>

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
  QStringList paths;
  bool help = false;

  // The save-options record {"outtype", "outsuffix", "outdir"} the engines read.
  run::Json SaveOptions() const;
};

// Parses the arguments after the program name. False with a message naming the problem.
bool ParseArguments(const QStringList& args, TCliOptions* options, QString* error);

QString HelpText();

}  // namespace cli
