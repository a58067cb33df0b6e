// Writing rows must not allocate once buffers have reached their working
// size. The test counts every allocation the process makes while it writes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "support/TempDir.h"
#include "writers/formats/txt/TxtWriter.h"
#include "writers/formats/html/HtmlWriter.h"
#include "writers/formats/json/JsonWriter.h"
#include "writers/formats/xml/XmlWriter.h"

namespace {
// Set only around the measured rows. Relaxed atomics are enough because only the count matters,
// not its order against other memory.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  // A zero-size request asks malloc for one byte, because operator new must return a non-null
  // pointer even for size 0.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both delete forms free what the malloc-based new returned.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace rowspill {
namespace {

// Each encoding gets a fresh writer and directory. The name needs quoting and holds non-ASCII
// characters; the note holds a line break and a comma.
TEST(SteadyState, WritingRowsAllocatesNothing) {
  for (const char* encoding : {"UTF-8", "ANSI", "Unicode", "Unicode Big Endian"}) {
    test::TempDir dir;
    TTxtWriter w;
    w.SetFileName(dir.File("rows.csv"));
    w.SetEncoding(encoding);
    w.SetQuote("\"");
    w.SetDelimiter(",");
    w.SetQuotedNumber(false);
    w.SetFieldNames(TStringList{"ID", "Name", "Note"});
    w.SetFieldType("ID", ftInteger);
    w.SetFieldType("Name", ftString);
    w.SetFieldType("Note", ftMemo);
    const std::string name = "Zo\xC3\xAB \"the\" \xE2\x82\xAC";
    const std::string note = "line one\r\nline two, with a comma";
    auto rows = [&](int count) {
      for (int i = 0; i < count; ++i) {
        w.StartRecord();
        w.SetValue(0, "12345");
        w.SetValue(1, name);
        w.SetValue(2, note);
        w.Write();
      }
    };
    w.BeforeWork();
    rows(2000);  // buffers reach their working size, several flushes happen
    // The count is reset before counting starts and counting stops before the check and before
    // AfterWork, so only the 20000 measured rows are counted.
    allocations = 0;
    counting = true;
    rows(20000);
    counting = false;
    EXPECT_EQ(allocations.load(), 0) << encoding;
    w.AfterWork();
  }
}

// The markup and JSON writers, with values that need escaping, a date the
// JSON writer rewrites and characters outside the code page.
TEST(SteadyState, TextFormatsAllocateNothingPerRow) {
  // Each case builds one writer. The JSON case sets a date format on the destination structure and
  // gives the writer its address.
  struct Case {
    const char* label;
    std::function<std::unique_ptr<TFileWriter>(TTableStruct&)> make;
  } cases[] = {
      {"xml child",
       [](TTableStruct&) {
         auto w = std::make_unique<TXmlWriter>();
         w->SetFieldNodeType("Child Element");
         return std::unique_ptr<TFileWriter>(std::move(w));
       }},
      {"xml attribute",
       [](TTableStruct&) {
         auto w = std::make_unique<TXmlWriter>();
         w->SetFieldNodeType("Attribute");
         return std::unique_ptr<TFileWriter>(std::move(w));
       }},
      {"json",
       [](TTableStruct& dest) {
         auto w = std::make_unique<TJsonWriter>();
         w->SetJsonFormat("Array With Name");
         dest.DateFormats.SetValue("When", "yyyy-mm-dd hh24:mi:ss");
         w->SetDestTableStruct(&dest);
         return std::unique_ptr<TFileWriter>(std::move(w));
       }},
      {"html", [](TTableStruct&) { return std::unique_ptr<TFileWriter>(std::make_unique<THtmlWriter>()); }},
  };
  for (const Case& c : cases) {
    for (const char* encoding : {"UTF-8", "ANSI", "Unicode"}) {
      test::TempDir dir;
      // dest is declared before w and so is destroyed after it, since the JSON writer holds a
      // pointer to it.
      TTableStruct dest;
      std::unique_ptr<TFileWriter> w = c.make(dest);
      w->SetFileName(dir.File("rows.out"));
      w->SetEncoding(encoding);
      w->SetFieldNames(TStringList{"ID", "Name", "Note", "When"});
      w->SetFieldType("ID", ftInteger);
      w->SetFieldType("Name", ftString);
      w->SetFieldType("Note", ftMemo);
      w->SetFieldType("When", ftDateTime);
      // Markup characters, quotes, a control byte and multi-byte characters, so every row needs
      // escaping or replacement.
      const std::string name = "Zo\xC3\xAB <\"the\"> & \xE2\x82\xAC \xE5\x90\x8D\x01";
      const std::string note = "line one\r\nline two ]]> {\"a\":1}";
      auto rows = [&](int count) {
        for (int i = 0; i < count; ++i) {
          w->StartRecord();
          w->SetValue(0, "12345");
          w->SetValue(1, name);
          w->SetValue(2, note);
          // Seven fractional digits in a date the JSON writer rewrites by its format.
          w->SetValue(3, "2024-05-01 13:45:00.1234567");
          w->Write();
        }
      };
      w->BeforeWork();
      rows(2000);
      allocations = 0;
      counting = true;
      rows(20000);
      counting = false;
      EXPECT_EQ(allocations.load(), 0) << c.label << " " << encoding;
      w->AfterWork();
    }
  }
}

}  // namespace
}  // namespace rowspill
