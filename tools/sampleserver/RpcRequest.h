// Parsing of RPC request messages (sp_executesql, sp_prepare, sp_execute,
// sp_prepexec, sp_unprepare as the FreeTDS ODBC driver sends them):
// procedure name or id, and each parameter's name, type and value as a
// value SQLite can bind. Throws TRpcError on malformed input.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rowspill::sampleserver {

struct TRpcError {
  std::string Message;
};

// A value ready to bind: an owned sqlite3_value.
struct TRpcValueDeleter {
  void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using TRpcValue = std::unique_ptr<sqlite3_value, TRpcValueDeleter>;

struct TRpcParameter {
  std::string Name;      // as sent ("@P1"), may be empty
  bool Output = false;
  std::string TypeName;  // SQL Server declaration derived from TYPE_INFO
  TRpcValue Value;       // SQL NULL when the parameter is NULL
  std::string Text;      // the value as UTF-8 text (for statement texts)
  bool IsNull = true;
};

struct TRpcCall {
  uint16_t ProcId = 0;     // well-known id, 0 when called by name
  std::string ProcName;    // lower case, empty when called by id
  std::vector<TRpcParameter> Parameters;
};

// Parses every call of an RPC message (several may be batched).
std::vector<TRpcCall> ParseRpcMessage(const std::vector<uint8_t>& payload, bool tds72);

}  // namespace rowspill::sampleserver
