// Bodies of the set and item-map bases (TSourceSetOptions, TDestSetOptions,
// TItemMapOptions).
#include "model/DestSetOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceSetOptions.h"

namespace rowspill {

// The source type is fixed at construction; only the source options object can be replaced later.
TSourceSetOptions::TSourceSetOptions(std::string sourceType) : sourceType_(std::move(sourceType)) {}
TSourceSetOptions::~TSourceSetOptions() = default;
// Assigning to the unique_ptr destroys the previous options, so a pointer taken from an earlier
// SourceOptions() call dangles after this.
void TSourceSetOptions::SetSourceOptions(std::unique_ptr<TSourceOptions> options) {
  sourceOptions_ = std::move(options);
}

TDestSetOptions::TDestSetOptions(std::string destType) : destType_(std::move(destType)) {}
TDestSetOptions::~TDestSetOptions() = default;
void TDestSetOptions::SetDestOptions(std::unique_ptr<TDestOptions> options) { destOptions_ = std::move(options); }

// Without a source set the item count is zero, not an error.
int TItemMapOptions::ItemCount() const { return sourceSet_ ? sourceSet_->ItemCount() : 0; }

}  // namespace rowspill
