// The XML parser (expat), opened the first time an existing .xlsx workbook
// is read.
#pragma once

#include <expat.h>

#include "base/LazyLibrary.h"

namespace rowspill {

#define ROWSPILL_EXPAT_FUNCTIONS(X)                                                                   \
  X(XML_ParserCreate) X(XML_ParserFree) X(XML_Parse) X(XML_StopParser) X(XML_SetUserData)             \
  X(XML_SetElementHandler) X(XML_SetCharacterDataHandler) X(XML_SetCommentHandler)                    \
  X(XML_SetProcessingInstructionHandler) X(XML_SetXmlDeclHandler) X(XML_SetStartDoctypeDeclHandler)   \
  X(XML_GetErrorCode) X(XML_ErrorString) X(XML_GetCurrentLineNumber) X(XML_GetCurrentByteIndex)       \
  X(XML_GetCurrentByteCount)

ROWSPILL_LAZY_LIBRARY(TExpatApi, Expat, ROWSPILL_EXPAT_FUNCTIONS)

}  // namespace rowspill
