// The zip library (libzip), opened the first time an existing .xlsx
// workbook is read: a run that writes no workbook, or only new ones (our
// own zip writer), does not load it and the OpenSSL and bzip2 libraries
// under it.
#pragma once

#include <zip.h>

#include "base/LazyLibrary.h"

namespace rowspill {

#define ROWSPILL_ZIP_FUNCTIONS(X)                                                                    \
  X(zip_open) X(zip_close) X(zip_discard) X(zip_get_num_entries) X(zip_stat_index) X(zip_strerror) \
  X(zip_fopen_index) X(zip_fread) X(zip_fclose) X(zip_file_strerror)                                \
  X(zip_error_init_with_code) X(zip_error_strerror) X(zip_error_fini)

ROWSPILL_LAZY_LIBRARY(TZipApi, Zip, ROWSPILL_ZIP_FUNCTIONS)

}  // namespace rowspill
