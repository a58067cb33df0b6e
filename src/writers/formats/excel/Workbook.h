// The workbook layer under the Excel writer: one workbook being written,
// either a new file or an edit of an existing one. Two packagings stand
// behind it: XLSX (a zip of XML parts) and XLS (BIFF8 in a compound file).
//
// Rows stream in order, one sheet at a time; nothing is kept in memory per
// row beyond a buffer. Sheets the export does not touch keep every byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"

namespace rowspill {

// Raised for every workbook failure but failed file input/output, which
// raises EInOutError (an output that can not be written ends the item);
// what() is the text shown to the user.
class EWorkbookError : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

struct TSheetInfo {
  std::string Name;   // UTF-8
  int64_t UsedRows;   // last used row + 1; 0 for an empty sheet
};

class TWorkbook {
 public:
  virtual ~TWorkbook() = default;

  // Sheets in workbook order, including one being written (with the rows
  // written so far).
  virtual std::vector<TSheetInfo> Sheets() const = 0;
  // Only the names, in workbook order; may be much cheaper than Sheets(),
  // which has to read every sheet for its row count.
  virtual std::vector<std::string> SheetNames() const {
    std::vector<std::string> names;
    for (const TSheetInfo& s : Sheets()) names.push_back(s.Name);
    return names;
  }
  virtual int64_t MaxRows() const = 0;   // 65536 (XLS) or 1048576 (XLSX)
  virtual int MaxColumns() const = 0;    // 256 (XLS) or 16384 (XLSX)

  // Start writing a sheet; the previous one must have been ended.
  // New: a sheet inserted before the sheet named `beforeName` (empty = at
  // the end); rows start at 0. The name is checked with CheckSheetName and
  // must not be used by another sheet (compared case-insensitively).
  virtual void BeginNewSheet(const std::string& name, const std::string& beforeName) = 0;
  // Replace: the named sheet's content is dropped, its position and name
  // kept; rows start at 0. Raises when no sheet has that name.
  virtual void BeginReplaceSheet(const std::string& name) = 0;
  // Append: rows continue after the sheet's last used row, which is
  // returned (0 for an empty sheet). Raises when no sheet has that name.
  virtual int64_t BeginAppendSheet(const std::string& name) = 0;
  // Sheet management outside a sheet being written; both raise for an
  // unknown name, RenameSheet also for a name CheckSheetName refuses or
  // another sheet holds. Every sheet may go for a while (a new sheet usually
  // follows); Save raises for a workbook left without any.
  virtual void DeleteSheet(const std::string& name) = 0;
  virtual void RenameSheet(const std::string& from, const std::string& to) = 0;

  // Cells of the current row, columns 0-based and strictly increasing
  // within a row. Text is UTF-8 and written exactly as given.
  virtual void WriteText(int col, std::string_view utf8) = 0;
  virtual void WriteNumber(int col, double value) = 0;
  // Closes the current row; the next cells go to the row below. Raises
  // once a sheet would pass MaxRows().
  virtual void EndRow() = 0;
  virtual void EndSheet() = 0;

  // Finishes the workbook at the output path given when it was opened.
  // Until Save returns, that file is incomplete; a workbook destroyed
  // without Save removes its scratch files but leaves the output file to
  // the caller, who made its name and removes it.
  virtual void Save() = 0;
};

// existingPath empty = a new workbook with no sheet yet; otherwise the
// workbook read from that file (which is never written). outputPath is
// where the result goes: a temporary name in the destination folder chosen
// by the caller, whose file layer moves it into place after Save. Sheet data
// may stream to outputPath, or to scratch files beside it, as rows arrive.
// outputPath may be empty when the workbook is only read (Sheets()).
// For an existing file, raises EWorkbookError with a clear message for a
// file that is not a workbook, is truncated or password-protected, or holds
// something an edit cannot keep.
std::unique_ptr<TWorkbook> OpenXlsxWorkbook(const std::string& existingPath, const std::string& outputPath);
std::unique_ptr<TWorkbook> OpenXlsWorkbook(const std::string& existingPath, const std::string& outputPath);

// Sheet-name rules shared by both packagings. CheckSheetName raises
// EWorkbookError for an empty name, more than 31 UTF-16 units, one of
// [ ] : * ? / \, a control character, a leading or trailing apostrophe, or
// the name "History" that Excel reserves.
void CheckSheetName(const std::string& utf8Name);
// Case-insensitive comparison as Excel applies it to sheet names.
bool SameSheetName(std::string_view a, std::string_view b);
// Number of UTF-16 code units of a UTF-8 text.
size_t Utf16Length(std::string_view utf8);
// The longest head of a UTF-8 text that fits `units` UTF-16 code units,
// never splitting a character.
std::string TruncateUtf16(std::string_view utf8, size_t units);

}  // namespace rowspill
