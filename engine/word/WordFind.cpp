#include "word/WordFind.h"

#include <QRegularExpression>
#include <map>
#include <optional>
#include <tuple>

namespace word {
namespace {

// Any character of a paragraph: neither a paragraph mark nor the end of a cell or story.
const QString kAnyChar = QStringLiteral("[^\\r\\x07]");
const QString kWordChar = QStringLiteral("[\\p{L}\\p{N}_]");

QString CharClassLiteral(QChar c) {
  if (c == u'\\' || c == u']' || c == u'[' || c == u'^' || c == u'-')
    return QStringLiteral("\\") + c;
  return QString(c);
}

QString CodeChar(uint code) {
  if (code == 0 || code > 0x10FFFF) return {};
  return QRegularExpression::escape(QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1));
}

// Reads the digits of ^nnn / ^unnnn at `i` (just after '^' or '^u'); advances `i`.
bool ReadCode(const QString& s, qsizetype& i, uint& code) {
  qsizetype start = i;
  code = 0;
  while (i < s.size() && s[i].isDigit() && i - start < 6) code = code * 10 + s[i++].digitValue();
  return i > start;
}

// One ^ code of a find text (literal or wildcard); `i` points at the code letter.
bool FindCode(const QString& s, qsizetype& i, bool wildcards, QString& out) {
  QChar c = s[i];
  switch (c.unicode()) {
    case u'p':
      out += QStringLiteral("\\r");
      ++i;
      return true;
    case u't':
      out += QStringLiteral("\\t");
      ++i;
      return true;
    case u'l':
      out += QStringLiteral("\\x0B");
      ++i;
      return true;
    case u'm':
      out += QStringLiteral("\\x0C");
      ++i;
      return true;
    case u'n':
      out += QStringLiteral("\\x0E");
      ++i;
      return true;
    case u'^':
      out += QStringLiteral("\\^");
      ++i;
      return true;
    case u's':
      out += QStringLiteral("\\x{A0}");
      ++i;
      return true;
    case u'~':
      out += QStringLiteral("\\x1E");
      ++i;
      return true;
    case u'-':
      out += QStringLiteral("\\x1F");
      ++i;
      return true;
    case u'g':
      out += QStringLiteral("\\x01");
      ++i;
      return true;
    default:
      break;
  }
  if (!wildcards) {
    switch (c.unicode()) {
      case u'?':
        out += kAnyChar;
        ++i;
        return true;
      case u'#':
        out += QStringLiteral("[0-9]");
        ++i;
        return true;
      case u'$':
        out += QStringLiteral("\\p{L}");
        ++i;
        return true;
      case u'w':
        out += QStringLiteral("[ \\t\\x{A0}\\x{3000}]+");
        ++i;
        return true;
      default:
        break;
    }
  }
  uint code = 0;
  if (c == u'u') {
    ++i;
    if (!ReadCode(s, i, code)) return false;
  } else if (!ReadCode(s, i, code)) {
    return false;
  }
  QString ch = code == 13 ? QStringLiteral("\\r") : CodeChar(code);
  if (ch.isEmpty()) return false;
  out += ch;
  return true;
}

QString Invalid(const QString& findText) {
  return QStringLiteral("\"%1\" is not a valid search text").arg(findText);
}

// A wildcard character class "[abc]", "[a-z]" or "[!abc]"; `i` points at the '['. Ranges must go
// upwards, as Word requires.
bool WildcardClass(const QString& s, qsizetype& i, QString& re) {
  ++i;
  QString cls = QStringLiteral("[");
  if (i < s.size() && s[i] == u'!') {
    cls += u'^';
    ++i;
  }
  bool any = false;
  while (i < s.size()) {
    QChar k = s[i];
    if (k == u']' && any) {
      ++i;
      re += cls + u']';
      return true;
    }
    if (k == u'\\' && i + 1 < s.size()) {
      cls += CharClassLiteral(s[i + 1]);
      i += 2;
      any = true;
      continue;
    }
    if (k == u'-' && any && i + 1 < s.size() && s[i + 1] != u']') {
      if (s[i + 1] < s[i - 1]) return false;
      cls += u'-';
      ++i;
      continue;
    }
    cls += CharClassLiteral(k);
    any = true;
    ++i;
  }
  return false;  // not closed
}

// A wildcard count "{n}", "{n,}" or "{n,m}" (Word also writes ';' for ','); `i` points at the '{'.
// It repeats what comes before, so it cannot open the pattern.
bool WildcardCount(const QString& s, qsizetype& i, QString& re) {
  qsizetype close = s.indexOf(u'}', i);
  if (close < 0) return false;
  QString body = s.mid(i + 1, close - i - 1);
  body.replace(u';', u',');
  static const QRegularExpression kCount(QStringLiteral("^\\d+(,\\d*)?$"));
  if (!kCount.match(body).hasMatch() || re.isEmpty()) return false;
  re += u'{' + body + u'}';
  i = close + 1;
  return true;
}

// One character of the wildcard language other than a ^ code; `i` points at it. `groups` counts
// the groups opened so far, `open` those not closed yet.
bool WildcardToken(const QString& s, qsizetype& i, int& groups, int& open, QString& re) {
  const QChar c = s[i];
  switch (c.unicode()) {
    case u'?':
      re += kAnyChar;
      break;
    case u'*':
      re += QStringLiteral("[^\\r\\x07]*?");
      break;
    case u'@':
      re += u'+';
      break;
    case u'(':
      re += u'(';
      ++groups;
      ++open;
      break;
    case u')':
      if (--open < 0) return false;
      re += u')';
      break;
    case u'<':
      re += QStringLiteral("(?<!%1)(?=%1)").arg(kWordChar);
      break;
    case u'>':
      re += QStringLiteral("(?<=%1)(?!%1)").arg(kWordChar);
      break;
    case u'\\': {
      if (++i >= s.size()) return false;
      const QChar n = s[i];
      if (n >= u'1' && n <= u'9') {
        if (n.digitValue() > groups) return false;
        re += QStringLiteral("\\") + n;
      } else {
        re += QRegularExpression::escape(QString(n));
      }
      break;
    }
    case u'[':
      return WildcardClass(s, i, re);
    case u'{':
      return WildcardCount(s, i, re);
    default:
      re += QRegularExpression::escape(QString(c));
      break;
  }
  ++i;
  return true;
}

// The regular expression of a find text: ^ codes, then literal text or the wildcard language.
// Nothing for a malformed text.
std::optional<QString> ToRegex(const QString& s, bool wildcards) {
  QString re;
  re.reserve(s.size() * 2);
  qsizetype i = 0;
  int groups = 0, open = 0;
  while (i < s.size()) {
    if (s[i] == u'^') {
      ++i;
      if (i >= s.size() || !FindCode(s, i, wildcards, re)) return std::nullopt;
    } else if (!wildcards) {
      re += QRegularExpression::escape(QString(s[i]));
      ++i;
    } else if (!WildcardToken(s, i, groups, open, re)) {
      return std::nullopt;
    }
  }
  if (open != 0) return std::nullopt;
  return re;
}

}  // namespace

QString TFindPattern::StepBudgetError() const {
  return QStringLiteral("查找内容\"%1\"过于复杂，查找已中止").arg(findText_);
}

std::shared_ptr<const TFindPattern> CachedPattern(const QString& findText, bool wildcards,
                                                  bool matchCase) {
  constexpr std::size_t kMaxCached = 64;
  thread_local std::map<std::tuple<QString, bool, bool>, std::shared_ptr<const TFindPattern>> cache;
  auto key = std::make_tuple(findText, wildcards, matchCase);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (cache.size() >= kMaxCached) cache.clear();  // patterns still held elsewhere live on
  auto pattern = std::make_shared<const TFindPattern>(findText, wildcards, matchCase);
  cache.emplace(std::move(key), pattern);
  return pattern;
}

TFindPattern::TFindPattern(const QString& findText, bool wildcards, bool matchCase)
    : findText_(findText), wildcards_(wildcards), matchCase_(matchCase || wildcards) {
  const std::optional<QString> re = ToRegex(findText, wildcards);
  if (!re) {
    error_ = Invalid(findText);
    return;
  }
  // Groups under repetition ("(a@)@") backtrack exponentially, so wildcard searches count their
  // steps; a literal text compiles to a pattern without nested repetition and is not counted.
  matcher_ = std::make_unique<TMatcher>(*re, !matchCase_, wildcards_);
  if (!matcher_->IsValid()) error_ = Invalid(findText);
}

TMatcher::TResult TFindPattern::Search(const QString& text, qsizetype from, TStepBudget& budget,
                                       TFoundMatch& match) const {
  if (!matcher_ || !matcher_->IsValid()) return TMatcher::TResult::NotFound;
  return matcher_->Search(text, from, budget, match);
}

QString ExpandReplacement(const QString& replacement, const TFoundMatch& match, bool wildcards,
                          bool matchCase) {
  const bool adapt = !matchCase && !wildcards;
  // Most replacements hold no code: each occurrence shares the rule's text, rather than a copy
  // made for every one of thousands.
  if (!replacement.contains(u'^') && !(wildcards && replacement.contains(u'\\')))
    return adapt ? AdaptCase(match.CapturedView(0), replacement) : replacement;
  QString out;
  out.reserve(replacement.size());
  const QString& s = replacement;
  for (qsizetype i = 0; i < s.size();) {
    QChar c = s[i];
    if (c == u'\\' && wildcards && i + 1 < s.size()) {
      QChar n = s[i + 1];
      if (n >= u'1' && n <= u'9')
        out += match.Captured(n.digitValue());
      else
        out += n;
      i += 2;
      continue;
    }
    if (c != u'^' || i + 1 >= s.size()) {
      out += c;
      ++i;
      continue;
    }
    QChar k = s[i + 1];
    QChar mapped;
    switch (k.unicode()) {
      case u'p':
        mapped = u'\r';
        break;
      case u't':
        mapped = u'\t';
        break;
      case u'l':
        mapped = u'\v';
        break;
      case u'm':
        mapped = u'\f';
        break;
      case u'n':
        mapped = QChar(0x0E);
        break;
      case u'^':
        mapped = u'^';
        break;
      case u's':
        mapped = QChar(0xA0);
        break;
      case u'~':
        mapped = QChar(0x1E);
        break;
      case u'-':
        mapped = QChar(0x1F);
        break;
      default:
        break;
    }
    if (!mapped.isNull()) {
      out += mapped;
      i += 2;
      continue;
    }
    if (k == u'&') {
      out += match.Captured(0);
      i += 2;
      continue;
    }
    qsizetype j = i + 1;
    uint code = 0;
    if (k == u'u') ++j;
    if (ReadCode(s, j, code) && code > 0 && code <= 0x10FFFF) {
      out += code == 10 ? QString(u'\v')
                        : QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
      i = j;
      continue;
    }
    out += c;  // not a code: the caret stands for itself
    ++i;
  }
  if (adapt) return AdaptCase(match.CapturedView(0), out);
  return out;
}

QString AdaptCase(QStringView found, const QString& replacement) {
  int cased = 0, upper = 0;
  bool firstUpper = false, restLower = true;
  for (QChar c : found) {
    if (!c.isUpper() && !c.isLower()) continue;
    if (cased == 0)
      firstUpper = c.isUpper();
    else if (c.isUpper())
      restLower = false;
    ++cased;
    if (c.isUpper()) ++upper;
  }
  if (cased >= 2 && upper == cased) return replacement.toUpper();
  if (cased >= 1 && firstUpper && restLower) {
    QString out = replacement;
    for (qsizetype i = 0; i < out.size(); ++i) {
      if (out[i].isLower()) {
        out[i] = out[i].toUpper();
        break;
      }
      if (out[i].isUpper()) break;
    }
    return out;
  }
  return replacement;
}

}  // namespace word
