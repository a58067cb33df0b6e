#include "writers/WriterRegistration.h"

#include "model/ClassRegistry.h"
#include "writers/TxtExportOptions.h"

namespace rowspill {

void RegisterWriterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  TRttiUtil::RegisterClass<TFileExportOptions, TTxtExportOptions>("TxtExportOptions");
  TRttiUtil::RegisterClass<TDataConvertModel, TTxtExportOptions>("TxtExportOptions");
}

}  // namespace rowspill
