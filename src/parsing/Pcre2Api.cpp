/*
 * Returns the PCRE2 function table from LazyApi, given the library's soname.
 */
#include "parsing/Pcre2Api.h"

namespace rowspill {

const TPcre2Api& Pcre2() { return LazyApi<TPcre2Api>(ROWSPILL_PCRE2_SONAME, "the date and number checks"); }

}  // namespace rowspill
