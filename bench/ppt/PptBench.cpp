// Benchmark driver of the PowerPoint engine.
//   ppt_bench generate OUT_DIR FILES [SHAPES_PER_SLIDE]   writes a seeded corpus of 10-slide decks
//   ppt_bench run IN_DIR OUT_DIR                          open-replace-save of every deck
// "run" performs the bench job (公司 -> 集团, Acme Corporation -> Globex Inc) through the per-file
// engine and prints the wall time, so that a script can set it beside the floor.
#include <sys/resource.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <random>

#include "ppt/PPTTextRep.h"
#include "ppt/testing/PptxFixture.h"

namespace {

using namespace ppttest;

// Neither needle is among these words, so every replacement comes from a needle put in on purpose.
const char* kWords[] = {"report", "market", "growth", "team",    "plan", "季度", "销售",    "客户",
                        "产品",   "目标",   "review", "quarter", "data", "策略", "roadmap", "项目"};

// One paragraph of 8-14 words with needles, cut into 3-5 runs at random places (so that some
// needles straddle runs) with mixed bold and italic.
std::string Paragraph(std::mt19937& rng) {
  // The bounds are inclusive, hence size minus one for the word index. Of the six needle values, 0
  // and 1 each choose a needle, so about a third of the words are needles.
  std::uniform_int_distribution<int> words(8, 14), pick(0, static_cast<int>(std::size(kWords)) - 1),
      needle(0, 5), runs(3, 5);
  // Cuts count UTF-16 units. All words used here take one unit per character, so a cut cannot
  // split a character.
  std::u16string text;
  const int n = words(rng);
  for (int i = 0; i < n; ++i) {
    const int k = needle(rng);
    const QString w = k == 0   ? QStringLiteral("公司")
                      : k == 1 ? QStringLiteral("Acme Corporation")
                               : QString::fromUtf8(kWords[pick(rng)]);
    text += w.toStdU16String() + u" ";
  }
  const int pieces = runs(rng);
  std::vector<std::size_t> cuts;
  // One cut fewer than pieces, each strictly inside the text; the end of the text is added after
  // sorting as the last cut.
  for (int i = 1; i < pieces; ++i)
    cuts.push_back(std::uniform_int_distribution<std::size_t>(1, text.size() - 1)(rng));
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(text.size());
  std::string out;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    // Two cuts may fall on the same place, which would give an empty run. Cuts 5, 5 and 20 in a
    // text of 40 give three runs, 0-5, 5-20 and 20-40, instead of four.
    if (cut <= from) continue;
    const std::string piece =
        QString::fromStdU16String(text.substr(from, cut - from)).toStdString();
    // Values 0 and 3 both mean plain, so about half of the runs carry no style.
    const int style = std::uniform_int_distribution<int>(0, 3)(rng);
    out += TextRun(piece, style == 1 ? " b=\"1\"" : style == 2 ? " i=\"1\"" : "");
    from = cut;
  }
  return Para(out);
}

// Each title holds both needles, so every slide has something to replace whatever the random text
// brings. The extra shapes draw from the same generator, so another extraShapes changes all the
// random text after the first slide's body.
Deck MakeDeck(std::mt19937& rng, int extraShapes) {
  Deck deck;
  for (int s = 0; s < 10; ++s) {
    const std::string title = "Acme Corporation 公司 汇报 第" + std::to_string(s + 1) + "页";
    std::string shapes = Placeholder(2, " type=\"title\"", Para(TextRun(title)));
    std::string body;
    for (int p = 0; p < 5; ++p) body += Paragraph(rng);
    shapes += Placeholder(3, " idx=\"1\"", body);
    for (int k = 0; k < extraShapes; ++k) shapes += TextBox(10 + k, Paragraph(rng));
    deck.slides.push_back(shapes);
  }
  return deck;
}

int Generate(const QString& out, int files, int extraShapes) {
  QDir().mkpath(out);
  // One generator with a fixed seed serves all decks in turn, so a larger corpus begins with the
  // same decks as a smaller one. The distributions are left to the standard library, so another
  // library may give other text.
  std::mt19937 rng(300000);
  for (int i = 0; i < files; ++i) {
    // Padding to three digits keeps name order equal to creation order for up to 1000 decks.
    const QString path = QDir(out).filePath(QString("deck_%1.pptx").arg(i, 3, 10, QChar('0')));
    if (!WriteDeck(path, MakeDeck(rng, extraShapes))) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}

// User plus system time of the whole process, including any other threads. 1.2 s of user and 0.3 s
// of system time give 1.5.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The found items are used unchecked, so both names must exist in a new PPT rule.
std::shared_ptr<rules::TInspModel> Rule(const char* find, const char* replacement) {
  auto rule = rules::NewRule(rules::TRuleKind::PPT);
  rules::FindItem(*rule, QString(), QStringLiteral("原文本"))->SetValue(QString::fromUtf8(find));
  rules::FindItem(*rule, QString(), QStringLiteral("新文本"))
      ->SetValue(QString::fromUtf8(replacement));
  return rule;
}

int Run(const QString& in, const QString& out) {
  QDir().mkpath(out);
  const rules::TRuleList rules = {Rule("公司", "集团"), Rule("Acme Corporation", "Globex Inc")};
  const run::Json options = {{"outtype", 2}, {"outsuffix", ""}, {"outdir", out.toStdString()}};
  TPPTTextRep rep;
  const QStringList names = QDir(in).entryList({"*.pptx"}, QDir::Files, QDir::Name);
  long long replaced = 0;
  int failed = 0;
  QElapsedTimer timer;
  // Listing the folder and building the rules are already done, so only the per-file work is
  // timed.
  timer.start();
  const double cpuStart = CpuSeconds();
  for (const QString& name : names) {
    run::Json row = {{"文件名", QDir(in).filePath(name).toStdString()}}, result;
    rep.ProcessFile(0, &row, result, &options, rules, {});
    const QString status = QString::fromStdString(result.value("状态", std::string()));
    // The count is read out of the status text: "替换12次" has five characters, so mid(2, 2) yields
    // 12. Any other status counts as a failure, "未替换" included, so a deck without a match makes
    // the exit code 1.
    if (status.startsWith(QStringLiteral("替换")) && status.endsWith(QStringLiteral("次")))
      replaced += status.mid(2, status.size() - 3).toLongLong();
    else
      ++failed;
  }
  const double seconds = timer.nsecsElapsed() / 1e9;
  const double cpu = CpuSeconds() - cpuStart;
  std::printf("files=%lld seconds=%.4f cpu=%.4f ms_per_file=%.3f replaced=%lld failed=%d\n",
              static_cast<long long>(names.size()), seconds, cpu,
              names.isEmpty() ? 0.0 : seconds * 1000 / names.size(), replaced, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  // atoi turns text that is not a number into 0, which for FILES writes no decks and still returns
  // 0.
  if (mode == "generate" && argc >= 4)
    return Generate(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                    argc > 4 ? std::atoi(argv[4]) : 0);
  if (mode == "run" && argc >= 4)
    return Run(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  std::fprintf(stderr,
               "usage: ppt_bench generate OUT_DIR FILES [SHAPES_PER_SLIDE]\n"
               "       ppt_bench run IN_DIR OUT_DIR\n");
  return 2;
}
