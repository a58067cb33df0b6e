/*
 * Returns the libzip function table, opened lazily through LazyApi.
 */
#include "writers/formats/excel/ZipApi.h"

namespace rowspill {

const TZipApi& Zip() { return LazyApi<TZipApi>(ROWSPILL_ZIP_SONAME, "reading .xlsx workbooks"); }

}  // namespace rowspill
