// Runs the Excel per-file engine over every .xlsx of a folder with the benchmark's two rules
// (公司 -> 集团, Acme Corporation -> Globex Inc on all worksheets), writing into another folder,
// and prints the wall time. usage: excel_bench IN_DIR OUT_DIR [REPEAT]
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

#include "excel/ExcelTextRep.h"

namespace {

std::shared_ptr<rules::TInspModel> Rule(const char* what, const char* replacement) {
  auto rule = rules::NewRule(rules::TRuleKind::Excel);
  rules::FindItem(*rule, QString(), QStringLiteral("原文本"))->SetValue(QString::fromUtf8(what));
  rules::FindItem(*rule, QString(), QStringLiteral("新文本"))
      ->SetValue(QString::fromUtf8(replacement));
  return rule;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s IN_DIR OUT_DIR [REPEAT]\n", argv[0]);
    return 2;
  }
  const QDir in(QString::fromLocal8Bit(argv[1]));
  const QString out = QString::fromLocal8Bit(argv[2]);
  const int repeat = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  QDir().mkpath(out);
  const rules::TRuleList rules{Rule("公司", "集团"), Rule("Acme Corporation", "Globex Inc")};
  const run::Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", out.toStdString()}};
  const QStringList files = in.entryList({"*.xlsx"}, QDir::Files, QDir::Name);

  TExcelTextRep rep;
  int ok = 0;
  QElapsedTimer timer;
  timer.start();
  for (int r = 0; r < repeat; ++r) {
    for (const QString& f : files) {
      run::Json row = {{"文件名", in.filePath(f).toStdString()}}, result;
      rep.ProcessFile(0, &row, result, &options, rules, run::LogSink());
      if (result.value("状态", "") == "替换成功") ++ok;
    }
  }
  const double seconds = timer.nsecsElapsed() / 1e9 / repeat;
  std::printf("excel_engine: %lld files, %d replaced, %.3fs\n",
              static_cast<long long>(files.size()), ok / repeat, seconds);
  return ok == files.size() * repeat ? 0 : 1;
}
