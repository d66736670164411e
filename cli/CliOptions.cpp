/*
 * Turns the argument list into a TCliOptions. ParseArguments walks the words in order;
 * SplitOptionWord reduces long and short spellings to one name, which is then looked up in a table
 * of flags or a table of setters. Both tables write into a local options object, CheckComplete
 * tests the combination at the end, and the caller's object is assigned only when everything
 * passed. SaveOptions later converts the saving part of the result to JSON.
 */
#include "CliOptions.h"

#include <functional>
#include <map>
#include <optional>

namespace cli {
namespace {

// Both bounds are inclusive. On failure *value keeps what it held, so ParseInt("3", 0, 2, ...)
// returns false and leaves the option's default in place.
bool ParseInt(const QString& text, int low, int high, int* value) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < low || v > high) return false;
  *value = v;
  return true;
}

// One option word split into its short name and, when written in the same word ("-j4",
// "--jobs=4"), its value. Nothing for an unknown long name.
struct TOptionWord {
  // The name is the key used in ParseArguments' tables, not the word as typed.
  QString name, value;
  // Tells "--suffix=" (an empty value was given) from "--suffix" (the value is the next word).
  bool hasValue = false;
};

// Long names must be spelled in full. Names without a short letter map to themselves; being longer
// than one character, they cannot be reached with a single dash: "-shard" splits into name "s" and
// value "hard".
std::optional<TOptionWord> SplitOptionWord(const QString& arg) {
  static const std::map<QString, QString> longNames = {{"rules", "r"},
                                                       {"outtype", "t"},
                                                       {"suffix", "s"},
                                                       {"outdir", "d"},
                                                       {"mask", "m"},
                                                       {"jobs", "j"},
                                                       {"recursive", "R"},
                                                       {"help", "h"},
                                                       {"max-memory", "max-memory"},
                                                       {"dry-run", "dry-run"},
                                                       {"verbose", "v"},
                                                       {"report", "report"},
                                                       {"files-from", "files-from"},
                                                       {"null", "0"},
                                                       {"shard", "shard"},
                                                       {"resume", "resume"}};
  TOptionWord word;
  if (!arg.startsWith(QLatin1String("--"))) {
    // Just the first letter is the name and the rest is its value, so flags cannot be bundled:
    // "-Rv" becomes "R" with value "v", which ParseArguments refuses. An unknown letter is not
    // noticed here but when the tables are searched.
    word.name = arg.mid(1, 1);
    if (arg.size() > 2) {  // "-j4"
      word.value = arg.mid(2);
      word.hasValue = true;
    }
    return word;
  }
  QString longName = arg.mid(2);
  // The first "=" divides the word, so "--suffix=a=b" yields the value "a=b". The value has to be
  // copied out before truncate cuts it off.
  const qsizetype eq = longName.indexOf(u'=');
  if (eq >= 0) {
    word.value = longName.mid(eq + 1);
    longName.truncate(eq);
    word.hasValue = true;
  }
  const auto it = longNames.find(longName);
  if (it == longNames.end()) return std::nullopt;
  word.name = it->second;
  return word;
}

// What a run needs besides the words themselves: rule files, an output folder for type 2, paths.
bool CheckComplete(TCliOptions& o, bool typeGiven, QString* error) {
  // typeGiven separates an explicit "-t 1" from the default 1: "-t 1 -d out" keeps type 1, while
  // "-d out" alone becomes type 2.
  const auto fail = [&](const QString& text) {
    *error = text;
    return false;
  };
  // Naming an output folder without an output type means saving into it.
  if (!typeGiven && !o.outDir.trimmed().isEmpty()) o.outType = 2;
  if (o.ruleFiles.isEmpty()) return fail(QStringLiteral("缺少规则文件（-r 规则文件.xml）"));
  // Runs after the type has been inferred, so it catches "-t 2" with no folder or with a blank
  // one.
  if (o.outType == 2 && o.outDir.trimmed().isEmpty())
    return fail(QStringLiteral("输出方式 2 需要输出目录（-d 目录）"));
  // A list file is enough by itself. It is not read here, so an empty list passes this test.
  if (o.paths.isEmpty() && o.filesFrom.isEmpty())
    return fail(QStringLiteral("缺少要处理的文件或文件夹"));
  return true;
}

}  // namespace

// Peels the text from the right: an optional "B", then an optional unit letter that sets the
// shift. "2gb" becomes "2GB", "2G", then "2" with shift 30, giving 2147483648. *bytes is written
// only on success.
bool ParseMemorySize(const QString& text, std::uint64_t* bytes) {
  QString digits = text.trimmed().toUpper();
  if (digits.endsWith(u'B')) digits.chop(1);
  int shift = 0;
  if (digits.endsWith(u'K'))
    shift = 10;
  else if (digits.endsWith(u'M'))
    shift = 20;
  else if (digits.endsWith(u'G'))
    shift = 30;
  // The shift is nonzero exactly when a unit letter was found, so plain digits lose nothing.
  if (shift != 0) digits.chop(1);
  bool ok = false;
  const qulonglong value = digits.toULongLong(&ok);
  // The limit keeps the shifted result below 2^63: with G the value may be at most 2^33 - 1. Zero
  // is refused because maxMemory uses 0 for "not given".
  if (!ok || value == 0 || value > (~0ull >> (shift + 1))) return false;
  *bytes = static_cast<std::uint64_t>(value) << shift;
  return true;
}

// The folder is trimmed just as CheckComplete trims it for its test; the suffix is passed on as
// typed, spaces included.
run::Json TCliOptions::SaveOptions() const {
  run::Json record = run::Json::object();
  record["outtype"] = outType;
  record["outsuffix"] = suffix.toStdString();
  record["outdir"] = outDir.trimmed().toStdString();
  return record;
}

// When an option is repeated, -r, -m and --files-from add to their lists, while for the other
// options with a value the last one wins. On failure *options is untouched and *error holds the
// message.
bool ParseArguments(const QStringList& args, TCliOptions* options, QString* error) {
  TCliOptions o;
  bool typeGiven = false;
  const auto fail = [&](const QString& text) {
    *error = text;
    return false;
  };
  // Options that take a value, by short name.
  using Setter = std::function<bool(const QString&)>;
  // The setters capture the local variables by reference, so they must not outlive this call. Each
  // returns false after storing its message; "||" makes sure fail runs only when parsing the value
  // failed.
  const std::map<QString, Setter> valued = {
      {"r",
       [&](const QString& v) {
         o.ruleFiles << v;
         return true;
       }},
      {"t",
       [&](const QString& v) {
         typeGiven = true;
         return ParseInt(v, 0, 2, &o.outType) ||
                fail(QStringLiteral("输出方式 (-t) 只能是 0、1 或 2：%1").arg(v));
       }},
      {"s",
       [&](const QString& v) {
         o.suffix = v;
         return true;
       }},
      {"d",
       [&](const QString& v) {
         o.outDir = v;
         return true;
       }},
      {"m",
       [&](const QString& v) {
         o.masks << v;
         return true;
       }},
      {"j",
       [&](const QString& v) {
         // 0 is refused here although it is the field's default: one job per processor is
         // requested by leaving -j out.
         return ParseInt(v, 1, 1024, &o.jobs) ||
                fail(QStringLiteral("并行数 (-j) 必须是 1 到 1024 的整数：%1").arg(v));
       }},
      {"max-memory",
       [&](const QString& v) {
         return ParseMemorySize(v, &o.maxMemory) ||
                fail(QStringLiteral("内存上限 (--max-memory) 必须是正的字节数，可带 K、M 或 G：%1")
                         .arg(v));
       }},
      {"report",
       [&](const QString& v) {
         o.report = v;
         return true;
       }},
      {"files-from",
       [&](const QString& v) {
         // Only the list's name is kept; GatherRunFiles reads it later and adds its entries after
         // the paths given as arguments.
         o.filesFrom << v;
         return true;
       }},
      {"shard",
       [&](const QString& v) {
         return batch::ParseShard(v, &o.shard) ||
                fail(QStringLiteral("分片 (--shard) 应写作 K/N，1 ≤ K ≤ N：%1").arg(v));
       }},
      {"resume",
       [&](const QString& v) {
         o.resume = v;
         return true;
       }},
  };
  bool optionsEnded = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    // A lone "-" and an empty word count as paths. optionsEnded is tested first, so after "--"
    // even a second "--" is a path.
    if (optionsEnded || arg == u'-' || !arg.startsWith(u'-')) {
      o.paths << arg;
      continue;
    }
    if (arg == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    // The word has at least two characters here, so the short name taken from it is never empty.
    std::optional<TOptionWord> word = SplitOptionWord(arg);
    if (!word) return fail(QStringLiteral("未知选项：%1").arg(arg));
    const std::map<QString, bool*> flags = {{"h", &o.help},
                                            {"R", &o.recursive},
                                            {"v", &o.verbose},
                                            {"0", &o.nulSeparated},
                                            {"dry-run", &o.dryRun}};
    if (const auto flag = flags.find(word->name); flag != flags.end()) {
      // Refuses "--help=1" and "-Rv", and also "--help=", where the value is empty but present.
      if (word->hasValue) return fail(QStringLiteral("选项 %1 不带参数").arg(arg));
      *flag->second = true;
      continue;
    }
    // Every long name is found in one of the two tables, so a miss here is an unknown short letter
    // such as "-x".
    const auto setter = valued.find(word->name);
    if (setter == valued.end()) return fail(QStringLiteral("未知选项：%1").arg(arg));
    if (!word->hasValue) {
      if (i + 1 >= args.size()) return fail(QStringLiteral("选项 %1 缺少参数").arg(arg));
      // The next word is taken whatever it looks like, which lets "--files-from -" work; it also
      // means "-s -R" sets the suffix to "-R". Advancing i keeps the word from being read again as
      // an option or path.
      word->value = args[++i];
    }
    if (!setter->second(word->value)) return false;
  }

  // Help needs no rules or paths, but the words are still checked first: "--help -j 0" fails.
  if (!o.help && !CheckComplete(o, typeGiven, error)) return false;
  *options = o;
  return true;
}

// The defaults named in the text are written by hand and have to follow the initializers in
// TCliOptions.
QString HelpText() {
  return QStringLiteral(
      "用法: textswap -r 规则文件.xml [-r 规则文件.xml …] [选项] 路径…\n"
      "      textswap -r 规则文件.xml [选项] --files-from 列表文件 [路径…]\n"
      "\n"
      "按规则文件批量替换 Word (.doc .docx .docm .dotx .dotm)、Excel (.xls .xlsx .xlsm .xltx\n"
      ".xltm) 和 PowerPoint (.ppt .pptx .pptm .potx .ppsx) 文档中的文本。每个文件输出一行\n"
      "结果，与程序日志相同。\n"
      "\n"
      "选项:\n"
      "  -r, --rules 文件       规则文件（规则列表\"出\"导出的 XML），可多次指定；必需。\n"
      "                         每种文档只取属于自己的规则。\n"
      "  -t, --outtype 0|1|2    保存方式: 0 覆盖原文件，1 原文件名加后缀（默认），\n"
      "                         2 保存到指定目录。\n"
      "  -s, --suffix 后缀      保存方式 1 的文件名后缀，默认 \"_改\"。\n"
      "  -d, --outdir 目录      保存方式 2 的目录，不存在时自动创建；只给 -d 时即为方式 2。\n"
      "                         搜索的文件夹的子文件夹结构保留在该目录下；同名输出自动编号。\n"
      "  -R, --recursive        搜索文件夹时包括子文件夹。\n"
      "  -m, --mask 类型        文件夹中要处理的文件类型，以分号分隔，如 \"*.docx;*.xlsx\"；\n"
      "                         默认上述全部文档类型。支持 * ? [a-z] [!abc]，不区分大小写。\n"
      "  -j, --jobs N           同时处理的文件数，默认等于处理器数。\n"
      "      --max-memory 大小  本次运行可用的内存，如 2G、512M，由同时处理的文件平分；\n"
      "                         默认为物理内存的四分之一。超出份额的文件以\"文件过大\"失败。\n"
      "      --dry-run          预览：只读打开并统计替换次数，不保存，不改动任何文件和文件夹\n"
      "                         （包括时间戳）。每个文件一行 \"[预览] 将替换N次: 路径\"\n"
      "                         （Excel 为 \"将替换\" 或 \"无匹配\"），次数与实际处理相同。\n"
      "  -v, --verbose          与 --dry-run 同用：每处替换一行，含上下文，最多 200 个字符：\n"
      "                         路径:部件:段落: …前文[原文→新文]后文…（Excel 为单元格）。\n"
      "      --report 文件      每个文件处理完即写一行 JSON（JSON Lines）：path、kind、status、\n"
      "                         count、output、reason、ms、rules（各规则的 find 与 count）及\n"
      "                         规则文件的哈希 rules_hash；逐行写入，中途结束也留下完整的行。\n"
      "      --files-from 文件  从文件读取更多路径，每行一个；\"-\" 为标准输入。\n"
      "  -0, --null             --files-from 的路径以 NUL 分隔（find -print0 的输出）。\n"
      "      --shard K/N        只处理 N 份中的第 K "
      "份（按相对于所搜索文件夹的路径的哈希稳定划分），\n"
      "                         N 台机器以 K=1…N 运行同一命令，每个文件恰好处理一次。\n"
      "      --resume 报告      跳过该报告中以相同规则文件处理完成（done）的文件；报告不存在时\n"
      "                         不跳过。与 --report 为同一文件时接着写入。\n"
      "  -h, --help             显示本帮助。\n"
      "\n"
      "路径可以是文件或文件夹。结果按输入顺序输出到标准输出；进度显示在终端的标准错误上。\n"
      "\n"
      "文件名中的换行、制表符和控制字符显示为 \\n、\\t、\\xNN，反斜杠显示为 \\\\，\n"
      "一个文件总是一行，不同的文件不会显示成同一个名字。\n"
      "按 Ctrl-C（SIGINT）或收到 SIGTERM 时，正在保存的文件完成保存，其余文件不再处理。\n"
      "\n"
      "退出状态: 0 全部成功，1 有文件失败，2 参数错误或规则文件无法读取，\n"
      "          130/143 被 SIGINT/SIGTERM 中断。\n"
      "\n"
      "示例:\n"
      "  textswap -r 规则.xml -R -j 2 报告/\n"
      "  textswap -r 规则.xml -t 2 -d 输出 a.docx b.xls\n"
      "  textswap -r 规则.xml --dry-run -v -R 报告/\n"
      "  find 报告 -name '*.docx' -print0 | textswap -r 规则.xml --files-from - -0\n"
      "  parallel textswap -r 规则.xml -R -d 输出 --shard {}/4 --report 报告-{}.jsonl 报告/ ::: 1 "
      "2 3 4\n"
      "\n"
      "多台机器分批处理的方法见 docs/SCALING.md。\n");
}

}  // namespace cli
