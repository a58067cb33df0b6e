/*
 * Builds a crontab that tests may change without touching the machine's tables. The constructor
 * picks one of two isolation routes, or records a skip reason when neither works. Every crontab
 * call goes through Shell, which feeds input from a file in the sandbox's temp folder and captures
 * standard output the same way; Table and SetTable append -l or - to the words in command_.
 */
#include "support/CrontabSandbox.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace rowspill::test {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSpool = "/var/spool/cron/crontabs";

// Wraps in single quotes for /bin/sh; each embedded quote becomes '\'' (close, escaped quote,
// reopen), so O'x becomes 'O'\''x'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Each word is quoted and followed by a blank, so callers append a flag such as -l directly.
std::string CommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += Quote(w) + " ";
  return line;
}

// Runs a shell command line with `input` on standard input; the exit
// status, and its standard output in `out`.
int Shell(const TempDir& dir, const std::string& line, const std::string& input, std::string* out = nullptr) {
  WriteFileBytes(dir.File("in.txt"), input);
  const int rc = std::system((line + " < " + Quote(dir.File("in.txt")) + " > " + Quote(dir.File("out.txt")) +
                              " 2> " + Quote(dir.File("err.txt")))
                                 .c_str());
  if (out) *out = ReadFileBytes(dir.File("out.txt"));
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

CrontabSandbox::CrontabSandbox() {
  if (::geteuid() != 0) {
    reason_ = "the crontab tests need root to keep the machine's crontabs out of reach (a private spool or a "
              "throw-away user); skipped";
    return;
  }
  if (Shell(dir_, "command -v crontab", "") != 0 || !fs::is_directory(kSpool)) {
    reason_ = "Debian's cron (the crontab command and its spool) is not installed; skipped";
    return;
  }
  // First choice: cron's spool replaced by a temporary folder in a mount
  // namespace of the crontab command's own.
  const fs::path spool = dir_.Path() / "spool";
  fs::create_directories(spool);
  ::chmod(spool.c_str(), 01730);
  const std::string wrapper = dir_.File("crontab");
  // The private spool path arrives as $0 of the inner sh, followed by the caller's arguments; the
  // bind mount exists only inside the unshared namespace, so the real spool is not written.
  WriteFileBytes(wrapper, "#!/bin/sh\nexec unshare -m sh -c 'mount --bind \"$0\" " + std::string(kSpool) +
                              " && exec crontab \"$@\"' " + Quote(spool.string()) + " \"$@\"\n");
  ::chmod(wrapper.c_str(), 0755);
  // The probe must both succeed and leave root's table in the private spool, which shows the mount
  // took effect; the probe table is then removed.
  if (Shell(dir_, Quote(wrapper) + " -", "# probe\n") == 0 && fs::exists(spool / "root")) {
    command_ = {wrapper};
    Shell(dir_, Quote(wrapper) + " -r", "");
    return;
  }
  // Else a user of our own, so only its table (removed at the end) exists.
  user_ = "rowspilltest" + std::to_string(::getpid());
  // No home directory, no group of its own, a system account with a nologin shell.
  if (Shell(dir_, "useradd -M -N -r -s /usr/sbin/nologin " + user_, "") != 0) {
    user_.clear();
    reason_ = "neither a private mount namespace nor a throw-away user could be made for crontab; skipped";
    return;
  }
  command_ = {"crontab", "-u", user_};
}

CrontabSandbox::~CrontabSandbox() {
  // Only the user route has anything to undo; the namespace route's spool lives in the temp
  // folder.
  if (user_.empty()) return;
  Shell(dir_, "crontab -u " + user_ + " -r", "");
  Shell(dir_, "userdel " + user_, "");
}

std::string CrontabSandbox::Table() const {
  std::string out;
  Shell(dir_, CommandLine(command_) + "-l", "", &out);
  return out;
}

void CrontabSandbox::SetTable(const std::string& text) const { Shell(dir_, CommandLine(command_) + "-", text); }

}  // namespace rowspill::test
