// TRegex: one compiled Perl-compatible pattern (PCRE2, byte mode, JIT when
// available). Immutable after construction, so one instance may be searched
// from any number of threads at once; match data is kept per thread.
// Subjects are bytes: \d, \s and \w match ASCII only, and invalid UTF-8 is
// simply text that does not match.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace rowspill {

// Result of a search: group 0 is the whole match, groups 1.. the captures.
// A group that did not take part is marked unset.
struct TRegexMatch {
  static constexpr std::size_t MaxGroups = 16;
  static constexpr std::size_t Unset = static_cast<std::size_t>(-1);

  std::size_t GroupCount = 0;  // captures reported, not counting group 0
  std::array<std::size_t, MaxGroups * 2> Offsets{};
  std::string_view Mark;  // name of the last (*MARK) passed, empty when none

  bool IsSet(std::size_t k) const { return k <= GroupCount && Offsets[2 * k] != Unset; }
  std::size_t Start(std::size_t k) const { return Offsets[2 * k]; }
  std::size_t End(std::size_t k) const { return Offsets[2 * k + 1]; }
  // The text of group k in 'subject', empty when unset.
  std::string_view Group(std::string_view subject, std::size_t k) const {
    return IsSet(k) ? subject.substr(Start(k), End(k) - Start(k)) : std::string_view();
  }
};

class TRegex {
 public:
  // Throws std::invalid_argument with the compiler's message for a bad pattern.
  // 'anchored' pins the match to the start of the subject (for patterns
  // that begin with ^ this changes nothing but saves retries).
  explicit TRegex(std::string_view pattern, bool anchored = false);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  // Unanchored search, as the pattern itself says. Errors of the engine
  // (resource limits on hostile input) count as no match.
  bool Search(std::string_view subject) const;
  bool Search(std::string_view subject, TRegexMatch& match) const;

  const std::string& Pattern() const { return pattern_; }
  std::size_t CaptureCount() const { return captureCount_; }

 private:
  int Run(std::string_view subject, void* matchData) const;

  std::string pattern_;
  pcre2_real_code_8* code_ = nullptr;
  std::size_t captureCount_ = 0;
  bool jit_ = false;
};

}  // namespace rowspill
