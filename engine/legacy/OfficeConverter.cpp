#include "legacy/OfficeConverter.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <vector>

#include "legacy/OfficePool.h"
#include "legacy/WorkFolders.h"

namespace legacy::detail {
namespace {

// LibreOffice profiles are reused between conversions (creating one costs a second or more) but
// never shared by two conversions at once: two instances on one profile hand the work to each
// other or refuse to start. The pool removes them when the process ends.
class ProfilePool {
 public:
  static ProfilePool& Instance() {
    static ProfilePool pool;
    return pool;
  }

  std::unique_ptr<QTemporaryDir> Acquire() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        auto dir = std::move(free_.back());
        free_.pop_back();
        return dir;
      }
    }
    return MakeOwnedFolder(QStringLiteral("wb-lo"));
  }

  void Release(std::unique_ptr<QTemporaryDir> dir) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(dir));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<QTemporaryDir>> free_;
};

QString LastLines(const QByteArray& output) {
  QString text = QString::fromLocal8Bit(output).trimmed();
  QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
  // javaldx warnings say nothing about the document
  lines.removeIf([](const QString& l) { return l.contains(QLatin1String("javaldx")); });
  while (lines.size() > 3) lines.removeFirst();
  return lines.join(QStringLiteral("; ")).trimmed();
}

}  // namespace

// LibreOffice started for this one conversion, writing `result` into `outDir`.
QString ConvertOnce(const QString& soffice, const QString& input, const QString& convertTo,
                    const QString& result, const QString& outDir, QString* error);

QString FindSoffice() {
  QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (found.isEmpty()) found = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
  return found;
}

int TimeoutSeconds() {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue("WB_LEGACY_TIMEOUT_SEC", &ok);
  return ok && value > 0 ? value : 180;
}

QString Convert(const QString& input, const QString& convertTo, const QString& outExt,
                const QString& outDir, QString* error, QString* notice) {
  const QString soffice = FindSoffice();
  if (soffice.isEmpty()) {
    if (error)
      *error = QStringLiteral("未找到 LibreOffice（PATH 中没有 soffice），无法转换旧格式文件");
    return QString();
  }
  const QString result = QDir(outDir).filePath(QFileInfo(input).completeBaseName() + u'.' + outExt);
  QString reason;
  switch (
      ConvertOnResidentOffice(soffice, input, result, convertTo.section(u':', 1), error, &reason)) {
    case TPoolOutcome::Converted:
      return result;
    case TPoolOutcome::Failed:
      return QString();
    case TPoolOutcome::Unavailable:
      break;
  }
  if (notice)
    *notice = QStringLiteral("LibreOffice 常驻进程无法启动，改用单次转换：%1").arg(reason);
  return ConvertOnce(soffice, input, convertTo, result, outDir, error);
}

QString ConvertOnce(const QString& soffice, const QString& input, const QString& convertTo,
                    const QString& result, const QString& outDir, QString* error) {
  const auto fail = [&](const QString& text) {
    if (error) *error = text;
    return QString();
  };

  auto profile = ProfilePool::Instance().Acquire();
  if (!profile) return fail(QStringLiteral("无法创建临时文件夹: %1").arg(QDir::tempPath()));
  const QString tmp = profile->filePath(QStringLiteral("tmp"));
  QDir().mkpath(tmp);

  QProcess process;
  process.setProgram(soffice);
  // Arguments go straight to exec: no shell sees the paths.
  process.setArguments(
      {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
       QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck"),
       QStringLiteral("-env:UserInstallation=") + UserInstallationUrl(profile->path()),
       QStringLiteral("--convert-to"), convertTo, QStringLiteral("--outdir"), outDir, input});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TMPDIR"), tmp);  // LibreOffice's scratch files go with the profile
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  // Its own process group, so a time-out kills the launcher and soffice.bin together.
  process.setChildProcessModifier([] { ::setsid(); });
  process.start();
  if (!process.waitForStarted(30000))
    return fail(
        QStringLiteral("无法启动 LibreOffice (%1): %2").arg(soffice, process.errorString()));

  const int seconds = TimeoutSeconds();
  if (!process.waitForFinished(seconds * 1000)) {
    const qint64 pid = process.processId();
    if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    process.waitForFinished(10000);
    // A killed instance may leave its profile locked or half-written: do not reuse it. Its
    // single-instance pipe stays behind unless removed.
    RemoveSingleInstancePipe(profile->path());
    return fail(QStringLiteral("LibreOffice 转换超时（%1 秒），已终止").arg(seconds));
  }
  const QByteArray output = process.readAll();
  ProfilePool::Instance().Release(std::move(profile));

  const QFileInfo resultInfo(result);
  if (process.exitStatus() != QProcess::NormalExit || !resultInfo.isFile() ||
      resultInfo.size() == 0) {
    const QString detail = LastLines(output);
    return fail(QStringLiteral("LibreOffice 转换失败（退出码 %1）%2")
                    .arg(process.exitCode())
                    .arg(detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
  }
  return result;
}

}  // namespace legacy::detail
