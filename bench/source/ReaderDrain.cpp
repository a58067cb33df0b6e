// Drains one statement through TUniDBReader, reading the text of every
// value, and prints the row count, the number of value bytes and the
// seconds taken. Used by bench.sh, which runs it beside freebcp.
//
// Usage: bench_reader_drain HOST PORT DATABASE USER PASSWORD SQL [ROWS_PER_FETCH]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "source/DBConnection.h"
#include "source/DBReader.h"

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s HOST PORT DATABASE USER PASSWORD SQL [ROWS_PER_FETCH]\n", argv[0]);
    return 2;
  }
  try {
    rowspill::TDBConnection connection;
    connection.Server = argv[1];
    connection.Port = std::atoi(argv[2]);
    connection.Database = argv[3];
    connection.Authentication = "auServer";
    connection.Username = argv[4];
    connection.Password = argv[5];
    auto start = std::chrono::steady_clock::now();
    connection.Connect();
    rowspill::TUniDBReader reader;
    reader.SetConnection(&connection);
    reader.SetFetchRows(argc > 7 ? std::atoi(argv[7]) : 50);
    reader.SourceType = "Query";
    reader.SQL = argv[6];
    reader.Open();
    const int columns = reader.FieldCount();
    const int total = reader.TotalRows();
    long long rows = 0;
    unsigned long long bytes = 0;
    reader.GotoIndex(1);
    while (reader.HasNext()) {
      for (int c = 0; c < columns; ++c) bytes += reader.FilteredValue(c).size();
      ++rows;
      reader.Next();
    }
    reader.Close();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld rows, %llu value bytes, counted %d, %.3f s\n", rows, bytes, total, secs);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
}
