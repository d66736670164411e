// Without libFuzzer: runs the fuzz target over every file of the folders given (the seeds and the
// corpus), so that the target stays built and its inputs keep passing in ordinary test runs.
// Workbooks (.xlsx, .xlsm) are fed as whole packages, seed files as they are.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    QDirIterator it(QString::fromLocal8Bit(argv[i]), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      const QString suffix = QFileInfo(f.fileName()).suffix().toLower();
      const bool workbook = suffix == "xlsx" || suffix == "xlsm";
      const bool seed = suffix == "bin" || suffix == "xml";
      if ((!workbook && !seed) || f.size() > (1 << 20) || !f.open(QIODevice::ReadOnly)) continue;
      QByteArray bytes = f.readAll();
      if (workbook) bytes.prepend('\0');
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()));
      ++files;
    }
  }
  std::printf("replayed %d inputs\n", files);
  return files > 0 ? 0 : 1;
}
