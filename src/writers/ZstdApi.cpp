/*
 * Returns the Zstandard function table, which LazyApi loads from ROWSPILL_ZSTD_SONAME.
 */
#include "writers/ZstdApi.h"

namespace rowspill {

const TZstdApi& Zstd() { return LazyApi<TZstdApi>(ROWSPILL_ZSTD_SONAME, ".zst outputs"); }

}  // namespace rowspill
