/*
 * Gives lazy access to the expat XML parser used for reading .xlsx workbooks.
 */
#include "writers/formats/excel/ExpatApi.h"

namespace rowspill {

const TExpatApi& Expat() { return LazyApi<TExpatApi>(ROWSPILL_EXPAT_SONAME, "reading .xlsx workbooks"); }

}  // namespace rowspill
