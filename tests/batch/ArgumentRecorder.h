// A stand-in program for the tests that check how a command line reaches a
// program (through cron, a batch script, /bin/sh): it writes each argument
// it receives, NUL-ended, into args.bin beside itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "support/TempDir.h"

namespace rowspill::test {

// Writes the recorder into `dir` ("record args", a name with a blank) and
// returns its path.
inline std::string ArgumentRecorder(const TempDir& dir) {
  const std::string path = dir.File("record args");
  WriteFileBytes(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname \"$0\")/args.bin\"\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// The arguments of the recorder's last run.
inline std::vector<std::string> RecordedArgs(const TempDir& dir) {
  std::vector<std::string> args;
  std::string bytes = ReadFileBytes(dir.File("args.bin"));
  for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
    args.push_back(bytes.substr(start, end - start));
  return args;
}

}  // namespace rowspill::test
