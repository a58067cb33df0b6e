/*
 * Keeps the class registry's table, in which each qualified name maps to the creation functions
 * entered for it, in the order they were added. Lookups return that list, or log at error level
 * and raise when the name is unknown.
 */
#include "model/ClassRegistry.h"

#include <map>

#include "base/Errors.h"
#include "services/Log.h"

namespace rowspill {

namespace {
// A function-local static is built on first use, so the table exists at the first Add whatever
// order the start-up registrations run in.
std::map<std::string, std::vector<std::any>>& Table() {
  static std::map<std::string, std::vector<std::any>> table;
  return table;
}
}  // namespace

std::string TRttiUtil::QualifiedName(const std::string& baseName) {
  return "U" + baseName + ".T" + baseName;
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) {
  return Table().count(qualifiedName) != 0;
}

void TRttiUtil::Add(const std::string& qualifiedName, std::any creator) {
  // Entering a name again appends rather than replaces; CreateByName then takes the first entry
  // whose creator type matches the requested base and argument types.
  Table()[qualifiedName].push_back(std::move(creator));
}

const std::vector<std::any>& TRttiUtil::Entries(const std::string& qualifiedName) {
  auto it = Table().find(qualifiedName);
  if (it == Table().end()) {
    std::string message = "Can not find class type: " + qualifiedName;
    GlobalLog().Error(message);
    throw EConvertError(message);
  }
  return it->second;
}

void TRttiUtil::RaiseCastError(const std::string& expectedClass) {
  throw EConvertError(std::string("Cast Error: ") + "TObject" + " to " + expectedClass +
                      ", Real type: " + "TObject");
}

}  // namespace rowspill
