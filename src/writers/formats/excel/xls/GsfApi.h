// The compound-file library (libgsf), opened the first time a .xls
// workbook is read or written: a run that writes no .xls does not load it
// and the GLib stack under it.
#pragma once

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include "base/LazyLibrary.h"

namespace rowspill {

#define ROWSPILL_GSF_FUNCTIONS(X)                                                                      \
  X(gsf_init)                                                                                          \
  X(gsf_input_stdio_new) X(gsf_input_seek) X(gsf_input_size) X(gsf_input_read) X(gsf_input_copy)      \
  X(gsf_infile_msole_new) X(gsf_infile_num_children) X(gsf_infile_name_by_index)                       \
  X(gsf_infile_child_by_index) X(gsf_infile_msole_get_class_id) X(gsf_infile_get_type)                 \
  X(gsf_infile_msole_get_type)                                                                         \
  X(gsf_output_stdio_new) X(gsf_output_write) X(gsf_output_error) X(gsf_output_close)                  \
  X(gsf_output_is_closed) X(gsf_outfile_new_child) X(gsf_outfile_msole_new)                            \
  X(gsf_outfile_msole_set_class_id)                                                                    \
  X(g_object_unref) X(g_error_free) X(g_log_set_handler) X(g_type_check_instance_is_a)

// Gsf() also runs gsf_init once, when the library is loaded.
ROWSPILL_LAZY_LIBRARY(TGsfApi, Gsf, ROWSPILL_GSF_FUNCTIONS)

// Whether `object` is an instance of `type` (the library's type-check
// macros, without linking the library).
inline bool GsfIsA(const void* object, GType type) {
  return object && Gsf().g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(const_cast<void*>(object)), type);
}

}  // namespace rowspill
