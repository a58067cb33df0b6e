/*
 * Storage for the store's three statics: both pointers start null and the flag starts false until
 * they are published.
 */
#include "model/ConvertGlobalStore.h"

namespace rowspill {

TSessionObjectFactory* UConvertGlobalStore::SessionObjectFactory = nullptr;
const TConvertTypeOptions* UConvertGlobalStore::ConvertTypeOptions = nullptr;
bool UConvertGlobalStore::ReadsDateTimeAsIsoText = false;

}  // namespace rowspill
