// The one sanitiser for every file-name part taken from outside text (a
// table name becoming "sales_2019.csv", a bad-record file named after its
// table): path separators, characters that are invalid in file names and
// control characters become "_"; a name of dots only cannot climb out of its
// folder; an empty name becomes "unnamed". Plain names come back unchanged.
#pragma once

#include <string>

namespace rowspill {

std::string SanitizeFileNamePart(const std::string& name);

}  // namespace rowspill
