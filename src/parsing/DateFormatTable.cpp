/*
 * Holds the date-format detection table (a format name and an anchored regex per row, in priority
 * order) and a table of regex fragments named by token, and answers lookups by name, by row and by
 * first match. Every pattern is compiled once, on first use, into a function-local static.
 * Alongside each compiled pattern it keeps two 64-bit masks, derived by scanning the pattern text:
 * the byte classes a matching text may hold and the byte classes it must hold.
 * FirstMatchingDateFormat builds the same kind of mask for the text and runs a regex only for rows
 * whose masks admit it. Row indices are positions in kTable, shared by DateFormatIndex,
 * DateFormatPattern and FirstMatchingDateFormat.
 */
#include "parsing/DateFormatTable.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rowspill {

namespace {

// Order matters: month-first forms come before day-first ones, and the
// six-digit forms before the spreadsheet serial numbers.
constexpr TDateFormatEntry kTable[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])/([^\d\s\-\\]*)/(\d{4}):(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"mon dd yyyy hh:miAM", R"RX(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])([^\d\s]*)$)RX"},
    {"mm/dd/yyyy", R"RX(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})$)RX"},
    {"yyyy.mm.dd", R"RX(^(\d{4})\.(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])$)RX"},
    {"dd/mm/yyyy", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})$)RX"},
    {"dd.mm.yyyy", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})$)RX"},
    {"dd-mm-yyyy", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])-(1[0-2]|0?[0-9])-(\d{4})$)RX"},
    {"dd mon yyyy", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})$)RX"},
    {"mon dd, yyyy", R"RX(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9]),\s+(\d{4})$)RX"},
    {"hh24:mi:ss", R"RX(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"mon dd yyyy hh:mi:ss:fffAM", R"RX(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})([^\d\s]*)$)RX"},
    {"mm-dd-yyyy", R"RX(^(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(\d{4})$)RX"},
    {"yyyy/mm/dd", R"RX(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])$)RX"},
    {"yyyymmdd", R"RX(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)RX"},
    {"yyyymmddhh24miss", R"RX(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])(2[0-4]|1[0-9]|0?[0-9])([0-5]?[0-9])(0?[0-9]|[1-5][0-9])$)RX"},
    {"dd mon yyyy hh24:mi:ss:fff", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})$)RX"},
    {"hh24:mi:ss:fff", R"RX(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})$)RX"},
    {"hh24:mi:ss.f", R"RX(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d)$)RX"},
    {"hh24:mi:ss.ff", R"RX(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{2})$)RX"},
    {"hh24:mi:ss.fff", R"RX(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)RX"},
    {"hh24:mi:ss.ffff", R"RX(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{4})$)RX"},
    {"hh24:mi:ss.fffff", R"RX(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{5})$)RX"},
    {"hh24:mi:ss.ffffff", R"RX(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})$)RX"},
    {"hh24:mi:ss.fffffff", R"RX(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{7})$)RX"},
    {"hh24:mi:ss AM", R"RX(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)RX"},
    {"yyyy-mm-dd hh24:mi:ss", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy-mm-dd hh24:mi", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)RX"},
    {"yyyymmdd hh24:mi:ss", R"RX(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.f", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d)$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.ff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{2})$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.fff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.ffff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{4})$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.fffff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{5})$)RX"},
    {"yyyy-mm-ddThh24:mi:ss.fff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)RX"},
    {"yyyy.mm.dd hh24:mi:ss.fff", R"RX(^(\d{4}).(1[0-2]|0?[0-9]).([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)RX"},
    {"yyyy mm dd hh24:mi:ss", R"RX(^(\d{4})\s+(1[0-2]|0?[0-9])\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"mm/dd/yy", R"RX(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})$)RX"},
    {"yy.mm.dd", R"RX(^(\d{2})\.(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])$)RX"},
    {"dd/mm/yy", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{2})$)RX"},
    {"dd.mm.yy", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{2})$)RX"},
    {"dd-mm-yy", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])-(1[0-2]|0?[0-9])-(\d{2})$)RX"},
    {"dd mon yy", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{2})$)RX"},
    {"mon dd, yy", R"RX(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9]),\s+(\d{2})$)RX"},
    {"mm-dd-yy", R"RX(^(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(\d{2})$)RX"},
    {"yy/mm/dd", R"RX(^(\d{2})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])$)RX"},
    {"yymmdd", R"RX(^(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)RX"},
    {"yyyymm", R"RX(^(\d{4})(1[0-2]|0[0-9])$)RX"},
    {"yyyy-mm", R"RX(^(\d{4})-(1[0-2]|0[0-9])$)RX"},
    {"mm/dd/yy hh:mi:ss AM", R"RX(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)RX"},
    {"yyyy-mm-dd", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])$)RX"},
    {"dd/mm/yyyy hh24:mi:ss", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"mm.dd.yyyy hh24.mi.ss", R"RX(^(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])\.(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])\.(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy/mm/dd hh24:mi", R"RX(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)RX"},
    {"dd/mm/yyyy hh24:mi", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)RX"},
    {"dd-mon-yy", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])-([^\d\s\-\\]*)-(\d{2})$)RX"},
    {"yyyy/mm/dd AM hh:mi:ss", R"RX(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s]*)\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy-mm-dd AM hh:mi:ss", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s]*)\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])\.(0?[0-9]|[1-5][0-9])\.(\d{6})$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{7})$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{8})$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{9})$)RX"},
    {"yyyy-mm-dd hh24:mi:ss TZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.f TZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d)\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.ff TZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{2})\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.fff TZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.ffff TZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{4})\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.fffff TZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{5})\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff TZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{7})\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"dy, dd mon yyyy", R"RX(^\w{3},\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})$)RX"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", R"RX(^\w{3},\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", R"RX(^\w{3}\s+([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(GMT)[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"dy mon dd hh24:mi:ss TZR yyyy", R"RX(^\w{3}\s+([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?\s+(\d{4})$)RX"},
    {"ISODate", R"RX(^ISODATE)RX"},
    {"yyyy-mm-dd hh24:mi:ssTZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-dd hh24:mi:ssZ", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])Z$)RX"},
    {"yyyy-mm-ddThh24:mi:ssZ", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])Z$)RX"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})Z$)RX"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})Z$)RX"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})$)RX"},
    {"yyyy-mm-ddThh24:mi:ss", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy-mm-ddThh24:mi:ssTZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"dd.mm.yyyy.", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\.$)RX"},
    {"dd.mm.yyyy. hh24:mi:ss", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\.\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"dd.mm.yyyy hh24:mi:ss", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy/mm/dd hh24:mi:ss", R"RX(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"mm/dd/yy hh24:mi:ss", R"RX(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"dd-mm-yy hh24:mi", R"RX(^(\d{2})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)RX"},
    {"mm/dd/yyyy hh:mi:ss AM", R"RX(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)RX"},
    {"dd/mm/yyyy hh:mi:ss AM", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)RX"},
    {"mm/dd/yy hh:mi AM", R"RX(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])\s+([^\d\s]*)$)RX"},
    {"dd/mm/yyyy hh24.mi", R"RX(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])$)RX"},
    {"yyyy_mm_dd_hh24:mi:ss", R"RX(^(\d{4})_(1[0-2]|0?[0-9])_([1|2][0-9]|3[0-1]|0?[0-9])_(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy_mm_dd hh24:mi:ss", R"RX(^(\d{4})_(1[0-2]|0?[0-9])_([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy_mm_dd hh24_mi_ss", R"RX(^(\d{4})_(1[0-2]|0?[0-9])_([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9])_([0-5]?[0-9])_(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy:mm:dd", R"RX(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])$)RX"},
    {"yyyy:mm:dd hh24:mi:ss", R"RX(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)RX"},
    {"yyyy:mm:dd hh24:mi:ssTZR", R"RX(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)RX"},
    {"yyyy-mm-dd hh24:mi:ss UTC", R"RX(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(UTC)$)RX"},
    {"Excel Time", R"RX(^0\.(\d*)$)RX"},
    {"Excel Date", R"RX(^(\d{1,5})$)RX"},
    {"Excel DateTime", R"RX(^(\d{1,5})\.(\d*)$)RX"},
};

// Token name per regex fragment, each fragment one capturing group exactly as it is spelled inside
// the kTable patterns; DateTokenTable hands these out.
constexpr TDateTokenEntry kTokens[] = {
    {R"RX((\d{4}))RX", "YEAR_4_REG"},
    {R"RX((\d{2}))RX", "YEAR_2_REG"},
    {R"RX((1[0-2]|0?[0-9]))RX", "MONTH_D_REG"},
    {R"RX((1[0-2]|0[0-9]))RX", "MONTH_D_2_REG"},
    {R"RX(([^\d\s\-\\]*))RX", "MONTH_W_REG"},
    {R"RX(([1|2][0-9]|3[0-1]|0?[0-9]))RX", "DAY_REG"},
    {R"RX(([1|2][0-9]|3[0-1]|0[0-9]))RX", "DAY_2_REG"},
    {R"RX((2[0-4]|1[0-9]|0?[0-9]))RX", "HOUR_REG"},
    {R"RX(([0-5]?[0-9]))RX", "MINUTE_REG"},
    {R"RX((0?[0-9]|[1-5][0-9]))RX", "SECOND_REG"},
    {R"RX((\d{3}))RX", "F3_REG"},
    {R"RX((\d{6}))RX", "F6_REG"},
    {R"RX((\d{7}))RX", "F7_REG"},
    {R"RX((\d{9}))RX", "F9_REG"},
};

// What a pattern admits, found by reading the pattern: every byte that any
// atom can match (all bytes when the pattern has \w, an unescaped dot or no $
// at its end), and what every match must contain (top-level literals that are
// not optional, \s+ and \d outside groups).
struct TPatternFilter {
  // Every byte that some atom of the pattern can match.
  std::bitset<256> Allowed;
  // Set when the scan cannot bound the bytes a match may hold; the row then accepts any text byte.
  bool AllowsAll = false;
  // Literal bytes that every match contains. Only top-level atoms without a following ? or *
  // count, because alternatives inside groups may be skipped.
  std::bitset<256> Required;
  // Set when a top-level \s is not followed by ? or *, so every match holds at least one blank.
  bool NeedsBlank = false;
  bool NeedsDigit = false;

  // One left-to-right scan of the pattern text, not a full regex parser. Atoms widen Allowed. Only
  // unquantified top-level atoms reach Required and the Needs flags; bracket classes never do,
  // because one member is enough for a match.
  explicit TPatternFilter(std::string_view p) {
    auto addDigits = [this] {
      for (char c = '0'; c <= '9'; ++c) Allowed.set(static_cast<unsigned char>(c));
    };
    auto addBlanks = [this] {
      for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) Allowed.set(static_cast<unsigned char>(c));
    };
    // Without a closing $ the pattern matches a prefix, so anything may follow it; an empty
    // pattern is treated the same way.
    if (p.empty() || p.back() != '$') AllowsAll = true;
    // Parenthesis depth. Bytes inside groups can sit in one branch of an alternation, for example
    // the 2 in (2[0-4]|1[0-9]), so they are never required.
    int depth = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      char c = p[i];
      // The atom at i may be absent when ? or * follows it. A + still needs at least one, so it is
      // not counted here.
      const bool optionalNext = i + 1 < p.size() && (p[i + 1] == '?' || p[i + 1] == '*');
      if (c == '\\' && i + 1 < p.size()) {
        // i now points at the escaped letter, so the optional test looks one place past the escape
        // rather than past the backslash.
        char e = p[++i];
        const bool optional = i + 1 < p.size() && (p[i + 1] == '?' || p[i + 1] == '*');
        if (e == 'd') {
          addDigits();
          if (depth == 0 && !optional) NeedsDigit = true;
        } else if (e == 's') {
          addBlanks();
          if (depth == 0 && !optional) NeedsBlank = true;
        } else if (e == 'w' || e == 'W' || e == 'D' || e == 'S') {
          // These escapes match too many bytes to track, so the row admits everything.
          AllowsAll = true;
        } else {
          // Any other escape is a literal byte. For example \. adds '.' and, at top level, makes
          // it required.
          Allowed.set(static_cast<unsigned char>(e));
          if (depth == 0 && !optional) Required.set(static_cast<unsigned char>(e));
        }
        continue;
      }
      // Bracket class: collects its members; a leading ^ negates it. A | inside brackets is a
      // plain member. In [+|-], the '|' is followed by '-' and then ']', so it is not a range; the
      // members are '+', '|' and '-'.
      if (c == '[') {
        std::size_t j = i + 1;
        const bool negated = j < p.size() && p[j] == '^';
        if (negated) ++j;
        std::bitset<256> members;
        for (; j < p.size() && p[j] != ']'; ++j) {
          if (p[j] == '\\' && j + 1 < p.size()) {
            char e = p[++j];
            if (e == 'd') {
              for (char d = '0'; d <= '9'; ++d) members.set(static_cast<unsigned char>(d));
            } else if (e == 's') {
              for (char b : {' ', '\t', '\n', '\v', '\f', '\r'}) members.set(static_cast<unsigned char>(b));
            } else if (e == 'w' || e == 'W' || e == 'D' || e == 'S') {
              members.set();  // too wide to bother: admit everything
            } else {
              members.set(static_cast<unsigned char>(e));
            }
          } else if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
            for (int k = static_cast<unsigned char>(p[j]); k <= static_cast<unsigned char>(p[j + 2]); ++k) members.set(k);
            j += 2;
          } else {
            members.set(static_cast<unsigned char>(p[j]));
          }
        }
        // [^\d\s\-\\] admits the complement of digits, blanks, '-' and backslash, so it allows
        // letters, '/', ',' and the like.
        if (negated) {
          // Over-approximate a negated class that held a wide escape.
          Allowed |= members.all() ? std::bitset<256>().set() : ~members;
        } else {
          Allowed |= members;
        }
        // i is left on ']' and the loop increment steps past it.
        i = j;
        continue;
      }
      switch (c) {
        case '(': ++depth; break;
        case ')': --depth; break;
        // Skips a counted quantifier, so the 4 in \d{4} is not taken for a literal digit. An
        // unclosed brace ends the scan.
        case '{': {
          std::size_t close = p.find('}', i);
          i = close == std::string_view::npos ? p.size() : close;
          break;
        }
        // An unescaped dot matches any byte. The "yyyy.mm.dd hh24:mi:ss.fff" row has two, so that
        // row never rejects a text by its bytes.
        case '.': AllowsAll = true; break;
        // Anchors, alternation and quantifiers add no bytes.
        case '^': case '$': case '|': case '?': case '*': case '+': break;
        default:
          // Plain literal such as '/', ':', 'T' or 'Z'; required when it is at top level and
          // unquantified.
          Allowed.set(static_cast<unsigned char>(c));
          if (depth == 0 && !optionalNext) Required.set(static_cast<unsigned char>(c));
      }
    }
  }
};

// Bytes fall into up to 64 classes so that a filter test is two 64-bit
// operations: every byte some pattern names literally has a class of its own,
// digits share one, blanks share one, and all other bytes share the last.
struct TByteClasses {
  // Class index per byte, always below 64 so that it can be used as a shift.
  std::array<unsigned char, 256> ClassOf{};
  // Number of classes made so far.
  int Count = 0;

  // Classes 0, 1 and 2 are digits, blanks and the rest. Each byte in the raw pattern texts that is
  // still in the rest gets a new class, metacharacters and escape letters included. Once 64
  // classes exist, later new bytes stay in the shared class.
  TByteClasses() {
    const int digits = Count++;
    const int blanks = Count++;
    const int other = Count++;
    ClassOf.fill(static_cast<unsigned char>(other));
    for (char c = '0'; c <= '9'; ++c) ClassOf[static_cast<unsigned char>(c)] = static_cast<unsigned char>(digits);
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) ClassOf[static_cast<unsigned char>(c)] = static_cast<unsigned char>(blanks);
    for (const TDateFormatEntry& e : kTable) {
      for (char c : e.Pattern) {
        unsigned char u = static_cast<unsigned char>(c);
        if (ClassOf[u] == other && Count < 64) ClassOf[u] = static_cast<unsigned char>(Count++);
      }
    }
  }

  // Union of the classes of the given bytes. A text byte outside them makes the text fail the
  // Allowed test.
  uint64_t MaskOf(const std::bitset<256>& bytes) const {
    uint64_t mask = 0;
    for (int b = 0; b < 256; ++b) {
      if (bytes.test(static_cast<std::size_t>(b))) mask |= uint64_t{1} << ClassOf[static_cast<std::size_t>(b)];
    }
    return mask;
  }
  // Classes all of whose bytes are in 'bytes' (for what must be present).
  uint64_t FullClassesOf(const std::bitset<256>& bytes) const {
    uint64_t mask = 0;
    for (int b = 0; b < 256; ++b) {
      if (bytes.test(static_cast<std::size_t>(b))) {
        int cls = ClassOf[static_cast<std::size_t>(b)];
        bool full = true;
        // Scans all 256 bytes for each required byte; this runs once per row at build time.
        for (int o = 0; o < 256 && full; ++o) full = ClassOf[static_cast<std::size_t>(o)] != cls || bytes.test(static_cast<std::size_t>(o));
        if (full) mask |= uint64_t{1} << cls;
      }
    }
    return mask;
  }
};

// Row i of Patterns, Allowed and Required belongs to row i of kTable.
struct TCompiledTable {
  std::vector<std::unique_ptr<TRegex>> Patterns;
  TByteClasses Classes;
  std::vector<uint64_t> Allowed;   // classes a text may hold
  std::vector<uint64_t> Required;  // classes a text must hold

  TCompiledTable() {
    for (const TDateFormatEntry& e : kTable) {
      Patterns.push_back(std::make_unique<TRegex>(e.Pattern));
      TPatternFilter f(e.Pattern);
      // AllowsAll gives an all-ones mask, so the Allowed test can never reject a text for that
      // row.
      Allowed.push_back(f.AllowsAll ? ~uint64_t{0} : Classes.MaskOf(f.Allowed));
      // Literal classes first; the Needs flags then add the digit class, found through '0', and
      // the blank class, found through ' '.
      uint64_t required = Classes.FullClassesOf(f.Required);
      if (f.NeedsDigit) required |= uint64_t{1} << Classes.ClassOf['0'];
      if (f.NeedsBlank) required |= uint64_t{1} << Classes.ClassOf[' '];
      Required.push_back(required);
    }
  }
};

// Built on the first call, so every pattern is compiled once. C++ initializes the local static
// once even when first calls race.
const TCompiledTable& Compiled() {
  static const TCompiledTable table;
  return table;
}

}  // namespace

// Rows in priority order; indices into this span are the indices the other functions use.
std::span<const TDateFormatEntry> DateFormatTable() { return kTable; }

// Exact, case-sensitive comparison. A linear scan that returns the first row with the name, or -1
// when no row has it.
int DateFormatIndex(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
    if (kTable[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

// at() throws std::out_of_range for an index past the table.
const TRegex& DateFormatPattern(std::size_t index) { return *Compiled().Patterns.at(index); }

// Returns the first row in table order whose pattern matches, so order settles ambiguous texts.
// Trace "01/02/2024": the text mask holds digits and '/'. Row 0 needs ':' and row 1 needs a blank,
// so both are skipped without a regex. Row 2, mm/dd/yyyy, matches and 2 is returned; dd/mm/yyyy is
// never reached. An empty text has mask 0, so only rows with no required class reach their regex.
// Returns -1 when nothing matches.
int FirstMatchingDateFormat(std::string_view text) {
  const TCompiledTable& table = Compiled();
  uint64_t mask = 0;
  // Mask of the byte classes that occur in the text; each ClassOf value is below 64, so the shift
  // stays in range.
  for (char c : text) mask |= uint64_t{1} << table.Classes.ClassOf[static_cast<unsigned char>(c)];
  for (std::size_t i = 0; i < table.Patterns.size(); ++i) {
    // Skip the row when the text holds a class the row never admits, or lacks a class every match
    // of the row must contain.
    if ((mask & ~table.Allowed[i]) != 0 || (table.Required[i] & ~mask) != 0) continue;
    if (table.Patterns[i]->Search(text)) return static_cast<int>(i);
  }
  return -1;
}

std::span<const TDateTokenEntry> DateTokenTable() { return kTokens; }

}  // namespace rowspill
