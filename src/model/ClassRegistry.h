// TRttiUtil: the class registry. Classes that are made by name are entered
// at start-up under their qualified name "U" + base name + ".T" + base name
// (UTableSourceOptions.TTableSourceOptions), each with a creation function
// for the base class its users ask for. A class may be entered for several
// bases (TTableSourceOptions as a TSourceOptions and as a TDataConvertModel).
//
// Filled on the main thread before any other thread exists; read-only after.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rowspill {

class TRttiUtil {
 public:
  // "U" + baseName + ".T" + baseName.
  static std::string QualifiedName(const std::string& baseName);

  // A creation function; classes constructed with arguments (the
  // destination type of a file destination) register one that takes them.
  template <class Base, class... Args>
  using TCreator = std::function<std::unique_ptr<Base>(Args...)>;

  // Enters a class under its qualified name, creatable as a Base.
  template <class Base, class... Args>
  static void RegisterClass(const std::string& baseName, TCreator<Base, Args...> creator) {
    Add(QualifiedName(baseName), std::any(std::move(creator)));
  }
  template <class Base, class T>
  static void RegisterClass(const std::string& baseName) {
    RegisterClass<Base>(baseName, TCreator<Base>([] { return std::unique_ptr<Base>(std::make_unique<T>()); }));
  }

  static bool IsRegistered(const std::string& qualifiedName);

  // A new instance of the class registered under the qualified name.
  // Raises (and logs at error level) "Can not find class type: " + name for
  // an unknown name, and "Cast Error: TObject to <expectedClass>, Real type:
  // TObject" when the class is not creatable as a Base.
  template <class Base, class... Args>
  static std::unique_ptr<Base> CreateByName(const std::string& qualifiedName,
                                            const std::string& expectedClass, Args... args) {
    for (const std::any& entry : Entries(qualifiedName)) {
      if (const auto* creator = std::any_cast<TCreator<Base, Args...>>(&entry))
        return (*creator)(std::move(args)...);
    }
    RaiseCastError(expectedClass);
  }
  // Shorthand: by base name.
  template <class Base, class... Args>
  static std::unique_ptr<Base> CreateByBaseName(const std::string& baseName,
                                                const std::string& expectedClass, Args... args) {
    return CreateByName<Base, Args...>(QualifiedName(baseName), expectedClass, std::move(args)...);
  }

 private:
  static void Add(const std::string& qualifiedName, std::any creator);
  // The entries of a name; raises "Can not find class type: " for none.
  static const std::vector<std::any>& Entries(const std::string& qualifiedName);
  [[noreturn]] static void RaiseCastError(const std::string& expectedClass);
};

}  // namespace rowspill
