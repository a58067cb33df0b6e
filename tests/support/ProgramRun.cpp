/*
 * Launches the program under test as a child process in a work folder with redirected data and
 * config homes, then waits for it under a timeout. StartProgram prepares argv, envp and every
 * string the child needs before forking. The child then only changes folder, applies the optional
 * file-size limit and stderr file, and execs.
 */
#include "support/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

extern char** environ;

namespace rowspill::test {

pid_t StartProgram(const std::string& program, const std::filesystem::path& workDir,
                   const std::vector<std::string>& args, const ProgramOptions& options) {
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls are allowed (tests may run threads).
  std::vector<std::string> env;
  // The parent's environment is copied minus the data-home, config-home and display variables; the
  // first two are re-added under workDir and the display stays unset.
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (entry.starts_with("XDG_DATA_HOME=") || entry.starts_with("XDG_CONFIG_HOME=") ||
        entry.starts_with("DISPLAY="))
      continue;
    env.emplace_back(entry);
  }
  env.push_back("XDG_DATA_HOME=" + (workDir / "home/data").string());
  env.push_back("XDG_CONFIG_HOME=" + (workDir / "home/config").string());
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string dir = workDir.string();
  const std::string errFile = options.stderrFile.string();
  const struct rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};

  pid_t pid = fork();
  if (pid == 0) {
    // Each setup failure has its own exit code, seen through WaitForProgram: 127 for chdir or
    // exec, 126 for the limit, 125 for the stderr file.
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (options.fileSizeLimit > 0) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGXFSZ, &ignore, nullptr);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (!errFile.empty()) {
      int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

int WaitForProgram(pid_t pid, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  // Polls every 20 ms so the deadline can be checked; after SIGKILL a blocking waitpid reaps the
  // child.
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace rowspill::test
