// zlib, opened the first time a gzip output or a new .xlsx workbook is
// written: a run that writes plain text does not load it.
#pragma once

#include <zlib.h>

#include "base/LazyLibrary.h"

namespace rowspill {

// deflateInit2 is a macro over deflateInit2_, which is what the table holds;
// calls written Zlib().deflateInit2(...) reach it through the macro.
#define ROWSPILL_ZLIB_FUNCTIONS(X) X(deflateInit2_) X(deflate) X(deflateEnd) X(deflateReset) X(crc32)

ROWSPILL_LAZY_LIBRARY(TZlibApi, Zlib, ROWSPILL_ZLIB_FUNCTIONS)

}  // namespace rowspill
