// Runs the Word engine over every .docx of a folder as the batch does (ProcessFile with the two
// benchmark rules, output type 2 into OUT_DIR) and prints the time it took.
//   word_bench IN_DIR OUT_DIR [--jobs N]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "rules/InspModel.h"
#include "word/WordTextRep.h"

namespace {

std::shared_ptr<rules::TInspModel> Rule(const QString& find, const QString& repl) {
  auto rule = rules::NewRule(rules::TRuleKind::Word);
  rules::FindItem(*rule, "", QStringLiteral("原文本"))->SetValue(find);
  rules::FindItem(*rule, "", QStringLiteral("新文本"))->SetValue(repl);
  // Ticked explicitly, so the run does not depend on the default of the header and footer item.
  rules::FindItem(*rule, QStringLiteral("查找范围"), QStringLiteral("页眉页脚"))->SetChecked(true);
  return rule;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int jobs = 1;
  // The option and its value are taken out so that exactly the two folders remain. Without a value
  // it stays in the list and counts as a folder argument. Zero or a non-number becomes one job.
  if (int i = args.indexOf("--jobs"); i >= 0 && i + 1 < args.size()) {
    jobs = std::max(1, args[i + 1].toInt());
    args.remove(i, 2);
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: word_bench IN_DIR OUT_DIR [--jobs N]\n");
    return 2;
  }
  QDir in(args[0]);
  QDir().mkpath(args[1]);
  QStringList files;
  for (const QString& name : in.entryList({"*.docx"}, QDir::Files, QDir::Name))
    files << in.filePath(name);
  const rules::TRuleList rules{
      Rule(QStringLiteral("公司"), QStringLiteral("集团")),
      Rule(QStringLiteral("Acme Corporation"), QStringLiteral("Globex Inc"))};
  const run::Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", args[1].toStdString()}};

  std::atomic<int> next{0}, failed{0};
  std::atomic<long> replaced{0};
  QElapsedTimer timer;
  timer.start();
  auto worker = [&] {
    // Each worker has its own engine; the rules, options and file list are shared and only read.
    TWordTextRep engine;
    // The atomic increment gives each index to one worker, so a slow document holds up only its
    // own thread.
    for (int i; (i = next++) < files.size();) {
      run::Json row = {{"文件名", files[i].toStdString()}}, result;
      engine.ProcessFile(0, &row, result, &options, rules, {});
      std::string status = result.value("状态", std::string());
      QString s = QString::fromStdString(status);
      // "替换12次" yields 12; any other status, "未替换" included, counts as failed.
      if (s.startsWith(QStringLiteral("替换")) && s.endsWith(QStringLiteral("次")))
        replaced += s.mid(2, s.size() - 3).toLong();
      else
        ++failed;
    }
  };
  std::vector<std::thread> threads;
  // The main thread is a worker too, so four jobs start three threads and one job starts none.
  for (int j = 1; j < jobs; ++j) threads.emplace_back(worker);
  worker();
  // The workers use locals of main by reference, and the totals and time are complete only after
  // the last one ends.
  for (auto& t : threads) t.join();
  std::fprintf(stderr, "word_engine[j%d]: %lld files, %ld replacements, %d failed, %.2fs\n", jobs,
               static_cast<long long>(files.size()), replaced.load(), failed.load(),
               timer.nsecsElapsed() / 1e9);
  return failed ? 1 : 0;
}
