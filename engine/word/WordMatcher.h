#pragma once
// The regular-expression matcher under Word's find language (PCRE2, UTF-16, JIT), with the step
// budget of one find operation: a wildcard pattern with groups under repetition can backtrack
// exponentially, and the budget ends such an operation with a failure instead of a hang.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct pcre2_real_code_16;

namespace word {

// What one find operation (a rule over a document) may spend: a fixed allowance plus a share for
// every character it searches, so that ordinary patterns over any document stay far below it
// while exponential backtracking is cut off after a time linear in the text.
struct TStepLimits {
  std::int64_t base = 0;
  std::int64_t perChar = 0;
};
inline constexpr TStepLimits kFindStepLimits{100'000'000, 200};

class TStepBudget {
 public:
  explicit TStepBudget(TStepLimits limits = kFindStepLimits)
      : left_(limits.base), perChar_(limits.perChar) {}
  // A text of `chars` characters is about to be searched.
  void Grant(qsizetype chars) { left_ += perChar_ * chars; }
  // One matcher step; false once the budget is used up.
  bool Spend() { return --left_ >= 0; }
  bool Exhausted() const { return left_ < 0; }
  std::int64_t Left() const { return left_; }
  void Exhaust() { left_ = -1; }

 private:
  std::int64_t left_;
  std::int64_t perChar_;
};

// One occurrence: where it and its groups lie in the text searched (-1 for a group that did not
// take part).
class TFoundMatch {
 public:
  TFoundMatch() = default;
  TFoundMatch(QString text, std::vector<qsizetype> offsets)
      : text_(std::move(text)), offsets_(std::move(offsets)) {}
  qsizetype Start(int group = 0) const { return Offset(group, 0); }
  qsizetype End(int group = 0) const { return Offset(group, 1); }
  // The text of a group; empty for a group that did not take part.
  QString Captured(int group = 0) const;
  // The same text as a view into the text searched, valid while that text is.
  QStringView CapturedView(int group = 0) const;

 private:
  qsizetype Offset(int group, int side) const;
  QString text_;  // shared with the caller's text (implicit sharing), never copied
  std::vector<qsizetype> offsets_;
};

class TMatcher {
 public:
  enum class TResult { Found, NotFound, OutOfSteps };

  // Compiles `pattern`; IsValid() false when it is malformed. `counted`: every step of a search
  // is charged to the budget it is given (PCRE2 auto-callouts), for patterns that can backtrack.
  TMatcher(const QString& pattern, bool caseless, bool counted);
  ~TMatcher();
  TMatcher(const TMatcher&) = delete;
  TMatcher& operator=(const TMatcher&) = delete;
  bool IsValid() const { return code_ != nullptr; }

  // The first occurrence at or after `from`. The text must be valid UTF-16 (it is not checked
  // again at every call: that would make searching a long text quadratic).
  TResult Search(const QString& text, qsizetype from, TStepBudget& budget,
                 TFoundMatch& match) const;

 private:
  pcre2_real_code_16* code_ = nullptr;
  std::uint32_t pairs_ = 0;  // the whole match and each group
  bool counted_;
};

}  // namespace word
