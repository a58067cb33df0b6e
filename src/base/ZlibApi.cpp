/*
 * Zlib() returns the zlib table from LazyApi, given the library name and the outputs that need it.
 */
#include "base/ZlibApi.h"

namespace rowspill {

const TZlibApi& Zlib() { return LazyApi<TZlibApi>(ROWSPILL_ZLIB_SONAME, "compressed outputs and .xlsx workbooks"); }

}  // namespace rowspill
