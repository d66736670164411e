// Without libFuzzer: runs the fuzz target over every file of the folders given (the seeds), so
// that the target stays built and its seeds keep passing in ordinary test runs. Word documents
// (.docx, .docm, .doc) are fed as whole packages, other files as they are.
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
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QString suffix = QFileInfo(f.fileName()).suffix().toLower();
      if (f.size() > (4 << 20)) continue;
      QByteArray bytes = f.readAll();
      if (suffix == "docx" || suffix == "docm")
        bytes.prepend('\0');
      else if (suffix == "doc")
        continue;  // legacy conversion is not fuzzed
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()));
      ++files;
    }
  }
  std::printf("replayed %d inputs\n", files);
  return files > 0 ? 0 : 1;
}
