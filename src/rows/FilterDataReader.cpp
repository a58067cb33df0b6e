/*
 * Answers every reader call by forwarding it to InnerReader and holds no row state, so a wrapper's
 * Index, values and lifecycle are Inner's. GetInfo is the one member that adds text of its own:
 * the wrapper's class name, then Inner's info.
 */
#include "rows/FilterDataReader.h"

namespace rowspill {

// The pointer is kept as given; the caller keeps inner non-null and alive for the wrapper's whole
// life.
TFilterDataReader::TFilterDataReader(TDataReader* inner) : InnerReader(inner) {}

int TFilterDataReader::Index() const { return InnerReader->Index(); }
std::string TFilterDataReader::GetPosition() const { return InnerReader->GetPosition(); }
bool TFilterDataReader::HasHeaderRow() const { return InnerReader->HasHeaderRow(); }

std::string TFilterDataReader::GetInfo() {
  // With an Inner that uses the base GetInfo this reads "FilterDataReader class TX\r\n DataReader
  // class TY\r\n Desc: ...".
  return "FilterDataReader class " + ClassName() + "\r\n" + " " + InnerReader->GetInfo();
}

void TFilterDataReader::Open() { InnerReader->Open(); }
void TFilterDataReader::Close() { InnerReader->Close(); }
void TFilterDataReader::GotoIndex(int row) { InnerReader->GotoIndex(row); }
bool TFilterDataReader::HasNext() { return InnerReader->HasNext(); }
void TFilterDataReader::Next() { InnerReader->Next(); }
std::string TFilterDataReader::FieldName(int column) { return InnerReader->FieldName(column); }
std::string_view TFilterDataReader::Value(int column) { return InnerReader->Value(column); }
// Goes to Inner's FilteredValue, not Value, so Inner's own filtering still applies.
std::string_view TFilterDataReader::FilteredValue(int column) { return InnerReader->FilteredValue(column); }
int TFilterDataReader::TotalRows() { return InnerReader->TotalRows(); }
int TFilterDataReader::FieldCount() { return InnerReader->FieldCount(); }
std::string TFilterDataReader::GetDesc() { return InnerReader->GetDesc(); }
std::string TFilterDataReader::GetBadFileName() { return InnerReader->GetBadFileName(); }

}  // namespace rowspill
