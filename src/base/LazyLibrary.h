// A shared library opened on first use instead of at program start.
//
// Libraries that only some exports need (the compound-file library of .xls
// workbooks, the SSH library of tunnelled logons) would otherwise be loaded
// and relocated, with everything they depend on, by every headless run,
// which costs a short export more than its work. Their users call through a
// table of function pointers filled from the library when it is first
// needed (ROWSPILL_LAZY_API below); the library's headers still give every
// pointer its exact type.
#pragma once

#include <mutex>
#include <string>

namespace rowspill {

class TLazyLibrary {
 public:
  // `soname`: the library's file name as the dynamic loader finds it;
  // `purpose`: what it is for, in the message when it is missing.
  TLazyLibrary(std::string soname, std::string purpose);

  // The address of `name` in the library or in a library it depends on.
  // Opens the library on first call. Raises EConvertError when the library
  // or the symbol cannot be found.
  void* Symbol(const char* name);

 private:
  std::string soname_;
  std::string purpose_;
  std::once_flag opened_;
  void* handle_ = nullptr;
  std::string error_;
};

// The function table of one library, filled when first asked for; `ready`,
// when given, runs once on the filled table (a library's own set-up call).
// One table per TApi type for the whole program.
template <class TApi>
const TApi& LazyApi(const char* soname, const char* purpose, void (*ready)(const TApi&) = nullptr) {
  static TLazyLibrary library(soname, purpose);
  static const TApi api = [&] {
    TApi loaded;
    loaded.Load(library);
    if (ready != nullptr) ready(loaded);
    return loaded;
  }();
  return api;
}

}  // namespace rowspill

// Declares the members of a function table: one pointer per function of
// LIST, typed from the function's own declaration, and Load, which fills
// them from `library`. LIST is a macro taking a macro X, applied to each
// function name. A name the library's header maps to another by a macro
// (PCRE2's pcre2_compile is pcre2_compile_8) is looked up by the name it
// maps to, and calls through the table take the same mapping.
#define ROWSPILL_LAZY_STRING(name) #name
#define ROWSPILL_LAZY_MEMBER(name) decltype(&::name) name = nullptr;
#define ROWSPILL_LAZY_LOAD(name) \
  name = reinterpret_cast<decltype(&::name)>(library.Symbol(ROWSPILL_LAZY_STRING(name)));
#define ROWSPILL_LAZY_API(LIST)                          \
  LIST(ROWSPILL_LAZY_MEMBER)                             \
  void Load(::rowspill::TLazyLibrary& library) { LIST(ROWSPILL_LAZY_LOAD) }

// Declares the function table TYPE of LIST and ACCESSOR, which returns it
// filled from the library on first call and raises EConvertError when the
// library is missing (defined with LazyApi in the library's .cpp, where its
// file name is known).
#define ROWSPILL_LAZY_LIBRARY(TYPE, ACCESSOR, LIST) \
  struct TYPE {                                     \
    ROWSPILL_LAZY_API(LIST)                         \
  };                                                \
  const TYPE& ACCESSOR();
