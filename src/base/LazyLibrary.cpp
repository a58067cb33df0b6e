/*
 * Opens a shared library once, on the first symbol request, and resolves symbols from it.
 */
#include "base/LazyLibrary.h"

#include <dlfcn.h>

#include "base/Errors.h"

namespace rowspill {

TLazyLibrary::TLazyLibrary(std::string soname, std::string purpose)
    : soname_(std::move(soname)), purpose_(std::move(purpose)) {}

void* TLazyLibrary::Symbol(const char* name) {
  // call_once opens the library only once even when threads race; RTLD_NOW resolves all its
  // symbols at open, so a missing dependency fails here.
  std::call_once(opened_, [this] {
    handle_ = ::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      error_ = "The library " + soname_ + " that " + purpose_ + " need cannot be loaded" +
               (why ? std::string(": ") + why : std::string()) + ". Install it and run again.";
    }
  });
  // A failed open is kept in error_, so each later call raises the same message without retrying.
  if (!handle_) throw EConvertError(error_);
  void* address = ::dlsym(handle_, name);
  if (!address) throw EConvertError("The library " + soname_ + " has no function " + name + ".");
  return address;
}

}  // namespace rowspill
