// Runs the program under test headless, as a user would from a shell:
// in a work folder, with its data and settings folders sandboxed under
// that folder (home/data, home/config) and no display.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rowspill::test {

// Starts `program` with the arguments; returns its process id.
pid_t StartProgram(const std::string& program, const std::filesystem::path& workDir,
                   const std::vector<std::string>& args);
// Waits for it: the exit status, or -1 when it was killed after
// `timeoutSeconds` or ended by a signal.
int WaitForProgram(pid_t pid, int timeoutSeconds = 600);

}  // namespace rowspill::test
