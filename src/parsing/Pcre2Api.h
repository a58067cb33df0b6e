// PCRE2 (8-bit), opened the first time a regular expression is compiled:
// an export whose values need no pattern matching does not load it.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "base/LazyLibrary.h"

namespace rowspill {

// The names are pcre2.h's macros; the table holds the 8-bit functions they
// name (pcre2_compile_8, ...).
#define ROWSPILL_PCRE2_FUNCTIONS(X)                                                                  \
  X(pcre2_compile) X(pcre2_code_free) X(pcre2_get_error_message) X(pcre2_pattern_info)              \
  X(pcre2_jit_compile) X(pcre2_jit_match) X(pcre2_match) X(pcre2_match_data_create)                 \
  X(pcre2_match_data_free) X(pcre2_get_ovector_pointer) X(pcre2_get_mark)

ROWSPILL_LAZY_LIBRARY(TPcre2Api, Pcre2, ROWSPILL_PCRE2_FUNCTIONS)

}  // namespace rowspill
