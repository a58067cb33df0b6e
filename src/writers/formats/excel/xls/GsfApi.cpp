#include "writers/formats/excel/xls/GsfApi.h"

namespace rowspill {

const TGsfApi& Gsf() {
  static TLazyLibrary library(ROWSPILL_GSF_SONAME, ".xls workbooks");
  static const TGsfApi api = [] {
    TGsfApi loaded;
    loaded.Load(library);
    loaded.gsf_init();
    return loaded;
  }();
  return api;
}

}  // namespace rowspill
