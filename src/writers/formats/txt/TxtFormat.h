// The delimited text format: "Txt", with "Csv" and "Tsv" as aliases that
// share its options and writer.
#pragma once

#include "writers/formats/FileFormat.h"

namespace rowspill {

TFileFormatDescription TxtFormat();

}  // namespace rowspill
