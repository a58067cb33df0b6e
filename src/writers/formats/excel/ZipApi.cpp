#include "writers/formats/excel/ZipApi.h"

namespace rowspill {

const TZipApi& Zip() {
  static TLazyLibrary library(ROWSPILL_ZIP_SONAME, "reading .xlsx workbooks");
  static const TZipApi api = [] {
    TZipApi loaded;
    loaded.Load(library);
    return loaded;
  }();
  return api;
}

}  // namespace rowspill
