// An existing .xls workbook opened for editing: its compound file, the
// records of the workbook globals, and where each sheet's substream lies.
//
// Sheets are not loaded: only their layout is learnt by one pass over their
// records, and their bytes are copied from the file when the edited workbook
// is written. Throws EWorkbookError from the constructor for a file that is not
// a BIFF8 workbook, is damaged or truncated, or is password-protected.
// Not thread-safe; owns the open file until destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GsfInfile GsfInfile;
typedef struct _GsfInput GsfInput;

namespace rowspill::xls {

struct TRecord {
  uint16_t Type = 0;
  std::string Data;
};

// One sheet of the workbook as found in the file. Offsets count from the
// first byte of the sheet's BOF record; -1 means the record is absent.
struct TSourceSheet {
  std::string Name;
  std::string BoundSheet;  // the BOUNDSHEET record data as stored
  uint64_t Start = 0;      // stream position of the BOF record
  uint64_t Length = 0;     // through the matching EOF record
  uint16_t Kind = 0;       // BOF substream type
  bool Protected = false;
  int64_t UsedRows = 0;    // 1 + the last row holding a cell or row format
  int64_t IndexAt = -1;
  int64_t DimensionsAt = -1;
  int64_t CellTableEnd = -1;  // where rows appended to the sheet go
};

class TXlsSource {
 public:
  explicit TXlsSource(const std::string& path);
  ~TXlsSource();
  TXlsSource(const TXlsSource&) = delete;
  TXlsSource& operator=(const TXlsSource&) = delete;

  // Records of the globals substream, BOUNDSHEET records included, EOF last.
  const std::vector<TRecord>& Globals() const { return globals_; }
  const std::vector<TSourceSheet>& Sheets() const { return sheets_; }
  const std::string& Path() const { return path_; }

  // Hands [offset, offset + length) of the workbook stream to `sink` in chunks.
  void Read(uint64_t offset, uint64_t length, const std::function<void(std::string_view)>& sink) const;
  std::string ReadBytes(uint64_t offset, uint64_t length) const;

  // The compound file's root and the name of the workbook stream in it, so the
  // writer can copy every other stream and storage unchanged.
  GsfInfile* Root() const { return root_; }
  const std::string& StreamName() const { return streamName_; }

 private:
  [[noreturn]] void Damaged(const std::string& detail) const;
  void ReadGlobals();
  void ScanSheet(TSourceSheet& sheet);

  std::string path_;
  GsfInfile* root_ = nullptr;
  GsfInput* stream_ = nullptr;
  uint64_t streamSize_ = 0;
  std::string streamName_;
  std::vector<TRecord> globals_;
  std::vector<TSourceSheet> sheets_;
};

}  // namespace rowspill::xls
