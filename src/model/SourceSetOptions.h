// TSourceSetOptions: the source side of a session: one source options
// object (owned) that each item of a run re-points at its table, plus the
// item choice of many-table sets (in subclasses). The session reaches the
// current source through SourceOptions().
#pragma once

#include <memory>
#include <string>

#include "base/StringList.h"
#include "model/DataConvertModel.h"
#include "model/SourceOptions.h"

namespace rowspill {

class TSourceSetOptions : public TDataConvertModel {
 public:
  explicit TSourceSetOptions(std::string sourceType = std::string());
  ~TSourceSetOptions() override;

  const std::string& SourceType() const { return sourceType_; }
  // The current source options; may be null until set.
  TSourceOptions* SourceOptions() const { return sourceOptions_.get(); }
  void SetSourceOptions(std::unique_ptr<TSourceOptions> options);

  // Names of the items that succeeded in a run; nothing in the base.
  virtual void SetSucceededItems(const TStringList& names) { (void)names; }
  // Makes SourceOptions() describe item `index`.
  virtual void ConfigOne(int index) = 0;
  virtual int ItemCount() const = 0;
  virtual std::string GetDescription() const = 0;

 protected:
  std::string sourceType_;
  std::unique_ptr<TSourceOptions> sourceOptions_;
};

}  // namespace rowspill
