/*
 * Runs a throw-away OpenSSH server for tests out of a temporary folder. The constructor makes a
 * host key and two client key pairs with ssh-keygen and authorizes only the first. Start writes an
 * sshd configuration pointing at those files for a free loopback port, spawns sshd in the
 * foreground and polls until it accepts connections. Kill and DropConnections find sshd's forked
 * processes through parent ids in /proc.
 */
#include "support/SshServer.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/Loopback.h"

extern char** environ;

namespace rowspill::test {

namespace {

const char* const kSshd = "/usr/sbin/sshd";
const char* const kKeygen = "/usr/bin/ssh-keygen";

// Runs a program with its arguments (no shell), feeding `input` on its
// standard input; returns the exit status, or -1 when it cannot start.
int RunProgram(std::vector<std::string> args, const std::string& input = std::string()) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child's stdin reads from the pipe and its output goes to /dev/null; closing the write end
  // after the input gives the child end-of-file.
  close(in[0]);
  if (rc == 0 && !input.empty()) (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MakeKey(const std::string& file) {
  // Existing key files are removed first so ssh-keygen writes a fresh pair rather than finding one
  // in place.
  unlink(file.c_str());
  unlink((file + ".pub").c_str());
  if (RunProgram({kKeygen, "-q", "-t", "ed25519", "-N", "", "-C", "rowspill-test", "-f", file}) != 0)
    throw std::runtime_error("ssh-keygen could not make " + file);
}

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

uint16_t FreeLoopbackPort() {
  // The kernel picks a free port for a port-0 listener; it is closed again and only the number is
  // kept for sshd's config.
  int fd = ListenOnLoopback(0);
  if (fd < 0) throw std::runtime_error("no free loopback port");
  int port = LocalPortOf(fd);
  close(fd);
  return static_cast<uint16_t>(port);
}

bool Accepts(uint16_t port) {
  int fd = ConnectToLoopback(port);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// Every process below `root`, found through the parent ids in /proc.
std::vector<pid_t> Descendants(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parentOf;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      // atoi gives 0 for entries that are not numbers, such as self, so only process folders are
      // read.
      pid_t pid = static_cast<pid_t>(atoi(e->d_name));
      if (pid <= 0) continue;
      std::string stat = ReadAll("/proc/" + std::string(e->d_name) + "/stat");
      // The command name in stat sits in parentheses and may contain spaces or parentheses, so
      // parsing starts after the last ')': state comes next, then the parent id.
      size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 1));
      std::string state;
      pid_t ppid = 0;
      rest >> state >> ppid;
      parentOf.emplace_back(pid, ppid);
    }
    closedir(d);
  }
  std::vector<pid_t> found{root};
  // found grows while it is scanned, breadth-first: root 100 with child 101 and grandchild 102
  // yields 100, 101, 102, and the root is then dropped.
  for (size_t i = 0; i < found.size(); ++i)
    for (const auto& [pid, ppid] : parentOf)
      if (ppid == found[i]) found.push_back(pid);
  found.erase(found.begin());
  return found;
}

}  // namespace

std::string SshServer::Unavailable() {
  if (access(kSshd, X_OK) != 0) return "OpenSSH server (/usr/sbin/sshd, package openssh-server) is not installed";
  if (access(kKeygen, X_OK) != 0) return "ssh-keygen (package openssh-client) is not installed";
  return {};
}

SshServer::SshServer() {
  MakeKey(dir_.File("host_ed25519"));
  MakeKey(ClientKeyFile());
  MakeKey(OtherKeyFile());
  // Only the client key's public half is authorized, so OtherKeyFile is a key the server rejects.
  std::ofstream(dir_.File("authorized_keys"), std::ios::binary) << ReadAll(ClientKeyFile() + ".pub");
}

SshServer::~SshServer() {
  Kill();
  if (!passwordUser_.empty()) RunProgram({"/usr/sbin/userdel", passwordUser_});
}

std::string SshServer::UserName() const {
  const passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : std::string();
}

std::string SshServer::Log() const { return ReadAll(dir_.File("sshd.log")); }

std::string SshServer::KnownHostsLine(const std::string& publicKeyFile) const {
  // Keeps the key type and base64 key and drops the comment; the bracketed [host]:port form is how
  // known-hosts names a non-default port.
  std::istringstream pub(ReadAll(publicKeyFile.empty() ? HostKeyFile() : publicKeyFile));
  std::string type, key;
  pub >> type >> key;
  return "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + key + "\n";
}

std::string SshServer::AddPasswordUser(const std::string& password) {
  if (geteuid() != 0) return {};
  // The process id in the name keeps parallel test processes from making the same user.
  std::string name = "rsshtest" + std::to_string(getpid());
  // useradd refuses while another one holds the lock on /etc/passwd.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (RunProgram({"/usr/sbin/useradd", "-M", "-N", "-d", "/nonexistent", "-s", "/bin/sh", name}) == 0) {
      passwordUser_ = name;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // After 20 tries 100 ms apart, about 2 s, no user exists and the empty name is returned.
  if (passwordUser_.empty()) return {};
  // chpasswd reads name:password lines from standard input.
  if (RunProgram({"/usr/sbin/chpasswd"}, name + ":" + password + "\n") != 0) return {};
  return name;
}

void SshServer::Start() {
  if (Running()) throw std::runtime_error("sshd already running");
  // sshd started as root insists on its privilege-separation folder, which
  // only the system's own sshd service creates.
  if (geteuid() == 0) mkdir("/run/sshd", 0755);
  port_ = FreeLoopbackPort();
  const std::string config = dir_.File("sshd_config");
  std::ofstream(config, std::ios::binary)
      << "Port " << port_ << "\n"
      << "ListenAddress 127.0.0.1\n"
      << "HostKey " << dir_.File("host_ed25519") << "\n"
      << "PidFile " << dir_.File("sshd.pid") << "\n"
      << "AuthorizedKeysFile " << dir_.File("authorized_keys") << "\n"
      << "StrictModes no\n"
      << "UsePAM no\n"
      << "PubkeyAuthentication yes\n"
      << "PasswordAuthentication yes\n"
      << "KbdInteractiveAuthentication no\n"
      << "PermitRootLogin yes\n"
      << "AllowTcpForwarding yes\n"
      << "X11Forwarding no\n"
      << "PrintMotd no\n"
      << "LogLevel VERBOSE\n";
  // -D keeps sshd in the foreground so pid_ is sshd itself and waitpid sees it exit; -E sends its
  // log to the file Log reads.
  std::vector<std::string> args{kSshd, "-D", "-f", config, "-E", dir_.File("sshd.log")};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start sshd");
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Accepts(port_)) {
    int status = 0;
    // An sshd that exited is already reaped here, so pid_ is just reset; one that misses the
    // deadline is killed first, and both errors carry the log.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("sshd did not start: " + Log());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      Kill();
      throw std::runtime_error("sshd did not listen within 10 s: " + Log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void SshServer::DropConnections() {
  if (!Running()) return;
  // Only descendants are killed, so the listening sshd keeps accepting new connections.
  for (pid_t child : Descendants(pid_)) kill(child, SIGKILL);
}

void SshServer::Kill() {
  if (!Running()) return;
  // Children go before sshd, because once sshd is gone they are reparented and Descendants could
  // no longer find them.
  for (pid_t child : Descendants(pid_)) kill(child, SIGKILL);
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace rowspill::test
