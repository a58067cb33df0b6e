// Zstandard, opened the first time a .zst output is written.
#pragma once

#include <zstd.h>

#include "base/LazyLibrary.h"

namespace rowspill {

#define ROWSPILL_ZSTD_FUNCTIONS(X)                                                                  \
  X(ZSTD_createCCtx) X(ZSTD_freeCCtx) X(ZSTD_CCtx_setParameter) X(ZSTD_isError) X(ZSTD_getErrorName) \
  X(ZSTD_compressStream2)

ROWSPILL_LAZY_LIBRARY(TZstdApi, Zstd, ROWSPILL_ZSTD_FUNCTIONS)

}  // namespace rowspill
