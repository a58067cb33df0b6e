// TSessionObjectFactory: what the conversion model asks of the process-wide
// session object factory: session file kinds, sessions, and the per-shape
// option objects a session is made of. The concrete factory (registration
// tables, class registry) derives from it; the application owns the one
// instance for the whole run and publishes it.
//
// NewSession and NewConvertSession have their complete behaviour here; the
// rest is the concrete factory's.
#pragma once

#include <memory>
#include <string>

#include "model/ConvertItem.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestSetOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceSetOptions.h"

namespace rowspill {

class TConvertSession;

// How sessions of one convert type are stored.
struct TSessionFileSetting {
  std::string RegistryKey;  // under "Software\Brimvale\Rowspill\"
  std::string FileFilter;
  std::string DefaultExt;   // without the dot
  std::string SectionName;
};

class TSessionObjectFactory {
 public:
  virtual ~TSessionObjectFactory() = default;

  // Whether the file's extension (with its dot, compared exactly) is a
  // registered session extension.
  virtual bool IsSessionFile(const std::string& fileName) const = 0;
  // Convert type of an extension (".uld"); "" when absent.
  virtual std::string GetConvertTypeByExt(const std::string& ext) const = 0;
  // Four empty texts when the convert type is not registered.
  virtual TSessionFileSetting GetSessionFileSetting(const std::string& convertType) const = 0;

  // The convert type stored in the file (or that of its extension; also
  // when the file names its sides but no convert type), with a
  // "SelectFile"/"SelectFileSet" destination replaced by the stored file
  // type; the session is made and loaded from the file.
  virtual std::unique_ptr<TConvertSession> NewSession(const std::string& fileName);
  // A new session that takes the options and receives the file setting of
  // their convert type.
  virtual std::unique_ptr<TConvertSession> NewConvertSession(std::unique_ptr<TConvertTypeOptions> options);

  // Per-shape parts of a session. Raise
  // "TConvertSessionObjectFactory.New...Options Error ConvertTypeOptions: "
  // + Describe() for a shape that has none.
  virtual std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& options) = 0;
  virtual std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& options) = 0;
  virtual std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& options) = 0;

  // The bad-record file of a new convert item; null when the factory has
  // none (the item then runs without one).
  virtual std::unique_ptr<TBadFileCreatorBase> NewBadFileCreator() { return nullptr; }
};

}  // namespace rowspill
