// Without libFuzzer: runs a fuzz target over every file of the folders given (its seeds and the
// corpus), so that the target stays built and its inputs keep passing in ordinary test runs.
//
//   <area>_fuzz_replay --packages docx,docm [--skip doc] [--raw bin,xml] [--max-bytes N] DIR...
//
// Files with a package suffix are fed as whole packages (prefix byte 0); files with a --skip
// suffix are left out; with --raw only those suffixes are fed as they are, otherwise every other
// file is.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  QStringList packages, skip, raw, folders;
  qint64 maxBytes = 4 << 20;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    const bool hasValue = i + 1 < argc;
    if (arg == "--packages" && hasValue)
      packages = QString::fromLocal8Bit(argv[++i]).split(',');
    else if (arg == "--skip" && hasValue)
      skip = QString::fromLocal8Bit(argv[++i]).split(',');
    else if (arg == "--raw" && hasValue)
      raw = QString::fromLocal8Bit(argv[++i]).split(',');
    else if (arg == "--max-bytes" && hasValue)
      maxBytes = QString::fromLocal8Bit(argv[++i]).toLongLong();
    else
      folders << arg;
  }
  int files = 0;
  for (const QString& folder : folders) {
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      const QString suffix = QFileInfo(f.fileName()).suffix().toLower();
      const bool package = packages.contains(suffix);
      if (skip.contains(suffix) || (!package && !raw.isEmpty() && !raw.contains(suffix))) continue;
      if (f.size() > maxBytes || !f.open(QIODevice::ReadOnly)) continue;
      QByteArray bytes = f.readAll();
      if (package) bytes.prepend('\0');
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()));
      ++files;
    }
  }
  std::printf("replayed %d inputs\n", files);
  return files > 0 ? 0 : 1;
}
