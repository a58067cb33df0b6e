// TDestSetOptions: the destination side of a session: one destination
// options object (owned) that each item of a run re-points at its output,
// plus the per-item container of one-file-per-table sets (in subclasses).
#pragma once

#include <memory>
#include <string>

#include "model/DataConvertModel.h"
#include "model/DestOptions.h"

namespace rowspill {

// The item reference handed to a destination set: the item's output name
// and its source table's name.
struct TDestItemRef {
  std::string ItemName;
  std::string TableName;
};

class TDestSetOptions : public TDataConvertModel {
 public:
  explicit TDestSetOptions(std::string destType = std::string());
  ~TDestSetOptions() override;

  const std::string& DestType() const { return destType_; }
  // The current destination options; may be null until set.
  TDestOptions* DestOptions() const { return destOptions_.get(); }
  void SetDestOptions(std::unique_ptr<TDestOptions> options);

  virtual void ConfigOne(const TDestItemRef& item) = 0;
  virtual std::string GetDescription() const = 0;
  // A run of the session starts (before its first ConfigOne).
  virtual void BeginRun() {}
  // A worker's session of a parallel run gives out its file names from
  // `other`'s list (see TDestSetContainOptions::ShareRunNamesWith).
  virtual void ShareRunNamesWith(TDestSetOptions& other) { (void)other; }

 protected:
  std::string destType_;
  std::unique_ptr<TDestOptions> destOptions_;
};

}  // namespace rowspill
