#include "source/ssh/SshApi.h"

namespace rowspill {

const TSshApi& Ssh() {
  static TLazyLibrary library(ROWSPILL_SSH_SONAME, "logons through an SSH tunnel");
  static const TSshApi api = [] {
    TSshApi loaded;
    loaded.Load(library);
    return loaded;
  }();
  return api;
}

}  // namespace rowspill
