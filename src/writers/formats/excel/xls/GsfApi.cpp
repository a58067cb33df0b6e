/*
 * Returns the libgsf function table from LazyApi, with gsf_init run from its callback.
 */
#include "writers/formats/excel/xls/GsfApi.h"

namespace rowspill {

const TGsfApi& Gsf() {
  return LazyApi<TGsfApi>(ROWSPILL_GSF_SONAME, ".xls workbooks", [](const TGsfApi& api) { api.gsf_init(); });
}

}  // namespace rowspill
