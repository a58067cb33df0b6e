/*
 * Compiles a pattern once into PCRE2 code, JIT-compiling it when that succeeds, and runs every
 * search against a match data block kept per thread, so concurrent searches of one TRegex share no
 * mutable state. The Search without a match record only reports success. The other copies up to
 * MaxGroups offset pairs and the last mark into TRegexMatch, and gives unset groups the Unset
 * marker. The block is created on a thread's first search and freed when that thread ends.
 */
#include "parsing/Regex.h"

#include <stdexcept>

#include "parsing/Pcre2Api.h"

namespace rowspill {

namespace {

// One match data block per thread, large enough for every pattern the parsers
// use; searches never allocate once it exists.
struct TThreadMatchData {
  pcre2_match_data* Data;
  // A null block raises bad_alloc here, so Run is never handed a null match data.
  TThreadMatchData() : Data(Pcre2().pcre2_match_data_create(TRegexMatch::MaxGroups, nullptr)) {
    if (Data == nullptr) throw std::bad_alloc();
  }
  ~TThreadMatchData() { Pcre2().pcre2_match_data_free(Data); }
};

pcre2_match_data* ThreadMatchData() {
  // Constructed on this thread's first search, which also calls Pcre2(); destroyed at thread exit.
  thread_local TThreadMatchData data;
  return data.Data;
}

}  // namespace

TRegex::TRegex(std::string_view pattern, bool anchored) : pattern_(pattern) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // The length is passed explicitly, so the pattern need not be zero-terminated; default compile
  // context.
  code_ = Pcre2().pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(),
                        anchored ? PCRE2_ANCHORED : 0u,
                        &errorCode, &errorOffset, nullptr);
  if (code_ == nullptr) {
    PCRE2_UCHAR buffer[256];
    Pcre2().pcre2_get_error_message(errorCode, buffer, sizeof buffer);
    throw std::invalid_argument("Bad regular expression at offset " + std::to_string(errorOffset) +
                                ": " + reinterpret_cast<const char*>(buffer));
  }
  uint32_t captures = 0;
  Pcre2().pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &captures);
  captureCount_ = captures;
  // A nonzero result from the JIT compiler leaves jit_ false, and Run falls back to pcre2_match
  // with the same code.
  jit_ = Pcre2().pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
}

TRegex::~TRegex() { Pcre2().pcre2_code_free(code_); }

int TRegex::Run(std::string_view subject, void* matchData) const {
  auto* md = static_cast<pcre2_match_data*>(matchData);
  const auto* s = reinterpret_cast<PCRE2_SPTR>(subject.data());
  // Start offset 0, no options, no match context; a negative result (no match or engine error) is
  // handled alike by the callers.
  if (jit_) return Pcre2().pcre2_jit_match(code_, s, subject.size(), 0, 0, md, nullptr);
  return Pcre2().pcre2_match(code_, s, subject.size(), 0, 0, md, nullptr);
}

bool TRegex::Search(std::string_view subject) const {
  return Run(subject, ThreadMatchData()) >= 0;
}

bool TRegex::Search(std::string_view subject, TRegexMatch& match) const {
  pcre2_match_data* md = ThreadMatchData();
  int rc = Run(subject, md);
  if (rc < 0) return false;
  // rc == 0: more groups than the block holds; report those it holds.
  std::size_t pairs = rc == 0 ? TRegexMatch::MaxGroups : static_cast<std::size_t>(rc);
  const PCRE2_SIZE* ov = Pcre2().pcre2_get_ovector_pointer(md);
  // Capped at MaxGroups: a pattern with 20 captures reports groups 0..15 and GroupCount 15.
  std::size_t groups = captureCount_ + 1;
  if (groups > TRegexMatch::MaxGroups) groups = TRegexMatch::MaxGroups;
  for (std::size_t k = 0; k < groups; ++k) {
    if (k < pairs && ov[2 * k] != PCRE2_UNSET) {
      match.Offsets[2 * k] = ov[2 * k];
      match.Offsets[2 * k + 1] = ov[2 * k + 1];
    } else {
      match.Offsets[2 * k] = TRegexMatch::Unset;
      match.Offsets[2 * k + 1] = TRegexMatch::Unset;
    }
  }
  match.GroupCount = groups - 1;
  PCRE2_SPTR mark = Pcre2().pcre2_get_mark(md);
  // The view covers the zero-terminated name PCRE2 returns; a null pointer (no mark passed) gives
  // an empty view.
  match.Mark = mark ? std::string_view(reinterpret_cast<const char*>(mark)) : std::string_view();
  return true;
}

}  // namespace rowspill
