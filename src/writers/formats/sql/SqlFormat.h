// The SQL format. Its folder holds the description only until the writer and
// its options are added beside it (NewOptions stays empty until then).
#pragma once

#include "writers/formats/FileFormat.h"

namespace rowspill {

TFileFormatDescription SqlFormat();

}  // namespace rowspill
