// Runs the program under test headless, as a user would from a shell:
// in a work folder, with its data and settings folders sandboxed under
// that folder (home/data, home/config) and no display.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rowspill::test {

// How a run is set up beyond its arguments.
struct ProgramOptions {
  // RLIMIT_FSIZE for the program (0: none): writes beyond it fail as on a
  // full disk instead of ending the process.
  rlim_t fileSizeLimit = 0;
  // Where the program's standard error goes (empty: inherited).
  std::filesystem::path stderrFile;
};

// Starts `program` with the arguments; returns its process id.
pid_t StartProgram(const std::string& program, const std::filesystem::path& workDir,
                   const std::vector<std::string>& args, const ProgramOptions& options = {});
// Waits for it: the exit status, -1 when it ended by a signal, -2 when it
// ran past `timeoutSeconds` and was killed.
int WaitForProgram(pid_t pid, int timeoutSeconds = 600);

}  // namespace rowspill::test
