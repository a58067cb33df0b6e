// Starting other programs: once and waited for with its output captured
// (the crontab command), or detached so that it outlives this process (a
// task run now). Arguments go to the program as they are; no shell is
// involved.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace rowspill {

struct TCommandResult {
  // The exit status, or -1 when the program ended by a signal.
  int ExitStatus = -1;
  std::string Out;
  std::string Err;
};

// Runs argv[0] (searched on PATH when it has no slash) with `input` on its
// standard input and waits for it. Raises EConvertError when it cannot be
// started.
TCommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = std::string());

// Starts argv[0] in `workDir` (the current folder when empty) in a session
// of its own, with standard input and output on /dev/null, and returns its
// process id without waiting. Raises EConvertError with the reason when the
// program cannot be started.
pid_t StartDetached(const std::vector<std::string>& argv, const std::string& workDir);

}  // namespace rowspill
