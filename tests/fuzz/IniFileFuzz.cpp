// libFuzzer target for the INI reader: arbitrary bytes as a file, then every
// read and a write must behave. Built by scripts/fuzz-ini.sh (clang).
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/rowspill-fuzz-" + std::to_string(getpid()) + ".ini";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  rowspill::TIniFile ini(path);
  for (const auto& s : ini.ReadSections()) {
    for (const auto& k : ini.ReadSection(s)) {
      (void)ini.ReadString(s, k, "");
      (void)ini.ReadInteger(s, k, 0);
    }
    (void)ini.ReadSectionValues(s);
  }
  ini.WriteString("Unload", "Key", "value");
  if (ini.ReadString("Unload", "Key", "") != "value") __builtin_trap();
  rowspill::TIniFile again;
  again.SetText(ini.GetText());
  if (again.ReadString("Unload", "Key", "") != "value") __builtin_trap();
  return 0;
}
