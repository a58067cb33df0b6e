/*
 * Starts programs without a shell in two ways. RunCommand spawns the program on three fresh pipes,
 * feeds its input and drains its output and error in one poll loop, then waits for its exit
 * status. StartDetached forks twice, so the program runs in a new session on /dev/null as the
 * child of a process that exits at once. A close-on-exec pipe carries back the program's pid and
 * any chdir or exec error.
 */
#include "batch/ProcessRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Errors.h"

// Passed to posix_spawnp so the program gets this process's environment.
extern char** environ;

namespace rowspill {

namespace {

// The pointers point into the strings of `argv`, which must outlive the result; the trailing null
// ends the list for exec.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

class TPipe {
 public:
  TPipe() {
    // Both ends are close-on-exec, so a started program keeps only the ends copied onto its 0, 1
    // and 2.
    if (::pipe2(fd, O_CLOEXEC) != 0) throw EConvertError(std::string("Cannot create a pipe: ") + std::strerror(errno));
  }
  ~TPipe() {
    Close(0);
    Close(1);
  }
  void Close(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
  int fd[2] = {-1, -1};
};

// Repeats short reads and returns false when the pipe ends or fails before `n` bytes arrive.
bool ReadExactly(int fd, void* buf, size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

TCommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input) {
  if (argv.empty()) throw EConvertError("No program to run.");
  TPipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  std::vector<char*> args = ArgvOf(argv);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw EConvertError("Cannot start " + argv[0] + ": " + std::strerror(rc));
  // The child's ends are closed here; otherwise the output pipes would never reach end of file.
  in.Close(0);
  out.Close(1);
  err.Close(1);

  TCommandResult result;
  size_t written = 0;
  // A program that exits before reading all its input must not end us.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  // Empty input is closed at once, so the program sees end of file right away.
  if (input.empty()) in.Close(1);
  // Feed the input and drain both outputs together, so that a program
  // that writes much before reading all its input cannot block us.
  while (out.fd[0] >= 0 || err.fd[0] >= 0 || in.fd[1] >= 0) {
    pollfd fds[3] = {{in.fd[1], POLLOUT, 0}, {out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in.fd[1] >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t w = ::write(in.fd[1], input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      // A lasting write error, such as the program closing its input, stops the feeding by
      // counting all input as sent.
      if (w < 0 && errno != EINTR && errno != EAGAIN) written = input.size();
      if (written >= input.size()) in.Close(1);
    }
    for (int i = 1; i <= 2; ++i) {
      TPipe& p = i == 1 ? out : err;
      if (p.fd[0] < 0 || !(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
      char buf[4096];
      const ssize_t r = ::read(p.fd[0], buf, sizeof buf);
      if (r > 0)
        (i == 1 ? result.Out : result.Err).append(buf, static_cast<size_t>(r));
      else if (r == 0 || errno != EINTR)
        p.Close(0);
    }
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

pid_t StartDetached(const std::vector<std::string>& argv, const std::string& workDir) {
  if (argv.empty()) throw EConvertError("No program to run.");
  std::vector<char*> args = ArgvOf(argv);
  const char* dir = workDir.empty() ? nullptr : workDir.c_str();
  // The middle process reports the program's pid, the program the errno of
  // a failed chdir or exec; a successful exec closes the pipe.
  TPipe report;
  const pid_t middle = ::fork();
  if (middle < 0) throw EConvertError(std::string("Cannot start a process: ") + std::strerror(errno));
  if (middle == 0) {
    ::setsid();
    // setsid has already put the process in a new session; the middle process sends the
    // grandchild's pid, or -1 when that fork failed, and exits.
    const pid_t child = ::fork();
    if (child != 0) {
      ::write(report.fd[1], &child, sizeof child);
      ::_exit(child < 0 ? 1 : 0);
    }
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    int error = 0;
    if (dir && ::chdir(dir) != 0)
      error = errno;
    else {
      ::execvp(args[0], args.data());
      error = errno;
    }
    ::write(report.fd[1], &error, sizeof error);
    ::_exit(127);
  }
  // The parent's write end must be closed, or the reads below never see end of file.
  report.Close(1);
  int status = 0;
  // Reaping the middle process leaves no zombie behind and leaves the program with no parent in
  // this process.
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t child = -1;
  if (!ReadExactly(report.fd[0], &child, sizeof child) || child < 0)
    throw EConvertError("Cannot start " + argv[0] + ": the process could not be created.");
  int error = 0;
  // A second value arrives only when chdir or exec failed, because a successful exec closes the
  // pipe and this read gets nothing; the folder is named only when it still cannot be entered.
  if (ReadExactly(report.fd[0], &error, sizeof error)) {
    if (dir && error != 0 && ::access(dir, X_OK) != 0)
      throw EConvertError("Cannot start " + argv[0] + " in " + workDir + ": " + std::strerror(error));
    throw EConvertError("Cannot start " + argv[0] + ": " + std::strerror(error));
  }
  return child;
}

}  // namespace rowspill
