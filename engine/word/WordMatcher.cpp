#include "word/WordMatcher.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <memory>

namespace word {
namespace {

static_assert(sizeof(QChar) == sizeof(PCRE2_UCHAR16));

PCRE2_SPTR16 Units(const QString& s) {
  return reinterpret_cast<PCRE2_SPTR16>(s.utf16());
}

// Called before every item of a counted pattern is tried, again at every retry.
int ChargeStep(pcre2_callout_block_16*, void* budget) {
  return static_cast<TStepBudget*>(budget)->Spend() ? 0 : PCRE2_ERROR_CALLOUT;
}

// The per-thread matching state: a match context with a JIT stack larger than PCRE2's 32 KB
// default, which deep groups over a long paragraph would exhaust.
struct TThreadMatchState {
  pcre2_match_context_16* context = pcre2_match_context_create_16(nullptr);
  pcre2_jit_stack_16* stack = pcre2_jit_stack_create_16(32 * 1024, 1024 * 1024, nullptr);
  TThreadMatchState() { pcre2_jit_stack_assign_16(context, nullptr, stack); }
  ~TThreadMatchState() {
    pcre2_jit_stack_free_16(stack);
    pcre2_match_context_free_16(context);
  }
};

pcre2_match_context_16* ThreadMatchContext() {
  thread_local TThreadMatchState state;
  return state.context;
}

// Match data for at least `pairs` offset pairs, made once per thread (and again only for a
// pattern with more groups) instead of for every search.
pcre2_match_data_16* ThreadMatchData(std::uint32_t pairs) {
  thread_local std::unique_ptr<pcre2_match_data_16, decltype(&pcre2_match_data_free_16)> data(
      nullptr, &pcre2_match_data_free_16);
  if (!data || pcre2_get_ovector_count_16(data.get()) < pairs)
    data.reset(pcre2_match_data_create_16(std::max<std::uint32_t>(pairs, 16), nullptr));
  return data.get();
}

}  // namespace

QString TFoundMatch::Captured(int group) const {
  return CapturedView(group).toString();
}

QStringView TFoundMatch::CapturedView(int group) const {
  const qsizetype s = Start(group), e = End(group);
  if (s < 0 || e < s) return {};
  return QStringView(text_).sliced(s, e - s);
}

qsizetype TFoundMatch::Offset(int group, int side) const {
  const std::size_t i = static_cast<std::size_t>(group) * 2 + side;
  return group >= 0 && i < offsets_.size() ? offsets_[i] : -1;
}

TMatcher::TMatcher(const QString& pattern, bool caseless, bool counted) : counted_(counted) {
  std::uint32_t options = PCRE2_UTF | PCRE2_UCP;
  if (caseless) options |= PCRE2_CASELESS;
  if (counted) options |= PCRE2_AUTO_CALLOUT;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  code_ = pcre2_compile_16(Units(pattern), static_cast<PCRE2_SIZE>(pattern.size()), options,
                           &errorCode, &errorOffset, nullptr);
  if (!code_) return;
  pcre2_jit_compile_16(code_, PCRE2_JIT_COMPLETE);  // interpreted when JIT is absent
  std::uint32_t groups = 0;
  pcre2_pattern_info_16(code_, PCRE2_INFO_CAPTURECOUNT, &groups);
  pairs_ = groups + 1;
}

TMatcher::~TMatcher() {
  pcre2_code_free_16(code_);
}

TMatcher::TResult TMatcher::Search(const QString& text, qsizetype from, TStepBudget& budget,
                                   TFoundMatch& match) const {
  if (!code_ || from > text.size()) return TResult::NotFound;
  pcre2_match_data_16* data = ThreadMatchData(pairs_);
  pcre2_match_context_16* context = ThreadMatchContext();
  pcre2_set_callout_16(context, counted_ ? &ChargeStep : nullptr, &budget);
  const int rc = pcre2_match_16(code_, Units(text), static_cast<PCRE2_SIZE>(text.size()),
                                static_cast<PCRE2_SIZE>(from), PCRE2_NO_UTF_CHECK, data, context);
  if (rc == PCRE2_ERROR_NOMATCH) return TResult::NotFound;
  if (rc < 0) {
    // The budget ran out (the callout's error), or PCRE2's own limits did: either way the search
    // cannot say where the next occurrence is.
    budget.Exhaust();
    return TResult::OutOfSteps;
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data);
  std::vector<qsizetype> offsets(pairs_ * 2);
  for (std::uint32_t i = 0; i < pairs_ * 2; ++i)
    offsets[i] = ovector[i] == PCRE2_UNSET ? -1 : static_cast<qsizetype>(ovector[i]);
  match = TFoundMatch(text, std::move(offsets));
  return TResult::Found;
}

}  // namespace word
