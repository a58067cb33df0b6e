// TItemMapOptions: how many items a run has and, for item i, which source
// and destination options are current. Holds the session's source and
// destination sets (not owned; the session gives them once when it is
// made and they outlive the map).
#pragma once

#include "model/DataConvertModel.h"
#include "model/DestSetOptions.h"
#include "model/SourceSetOptions.h"

namespace rowspill {

class TItemMapOptions : public TDataConvertModel {
 public:
  TSourceSetOptions* SourceSet() const { return sourceSet_; }
  TDestSetOptions* DestSet() const { return destSet_; }

  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
  virtual void SetDestSet(TDestSetOptions* destSet) { destSet_ = destSet; }
  // The source set's ItemCount in the base (0 without a source set).
  virtual int ItemCount() const;
  // Points the sets' current options at item `index` and sets the
  // destination's set flags.
  virtual void ConfigOne(int index) = 0;
  virtual void AfterConvertOne(int index) { (void)index; }

 protected:
  TSourceSetOptions* sourceSet_ = nullptr;
  TDestSetOptions* destSet_ = nullptr;
};

}  // namespace rowspill
