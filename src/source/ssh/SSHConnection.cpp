/*
 * Opens the SSH tunnel of a logon. Open closes any earlier tunnel, then builds a libssh session
 * that reads only the product's own known-hosts file, connects, checks the host key and signs on
 * by password or private key. It then listens on a loopback port and opens a first forward
 * channel. Until every step has worked, SessionPtr, FdGuard and the key pointer free what was made
 * on each throw; afterwards the session, listener and channel pass together to a TSSHForwarder.
 * Close destroys that forwarder and logs the reason it broke, if any.
 */
#include "source/ssh/SSHConnection.h"

#include <arpa/inet.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "services/Log.h"
#include "services/Paths.h"
#include "base/Errors.h"
#include "source/ssh/HostKeyCheck.h"
#include "source/ssh/SSHForwarder.h"
#include "source/ssh/SshApi.h"

namespace rowspill {

namespace {

// Disconnects before freeing, so a session dropped by a throw inside Open also ends its TCP
// connection.
struct SessionFree {
  void operator()(ssh_session s) const {
    Ssh().ssh_disconnect(s);
    Ssh().ssh_free(s);
  }
};
using SessionPtr = std::unique_ptr<ssh_session_struct, SessionFree>;

struct KeyFree {
  void operator()(ssh_key k) const { Ssh().ssh_key_free(k); }
};

// A socket closed on scope exit unless released.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int Get() const { return fd_; }
  // Hands the descriptor to the caller and leaves -1 behind, so the destructor no longer closes
  // it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Any option libssh rejects aborts Open; what names the setting in the message.
void SetOption(ssh_session s, ssh_options_e option, const void* value, const char* what) {
  if (Ssh().ssh_options_set(s, option, value) != SSH_OK)
    throw EConvertError(std::string("Cannot set the SSH ") + what + ": " + Ssh().ssh_get_error(s));
}

// Password logon when AuthKind is "Password"; otherwise KeyFile is loaded with Password as its
// passphrase, and an empty Password is passed as no passphrase.
void Authenticate(ssh_session s, const TSSHConnection& c) {
  const std::string who = "user \"" + c.User + "\" on " + c.Host + ":" + std::to_string(c.Port);
  int rc;
  if (c.AuthKind == "Password") {
    rc = Ssh().ssh_userauth_password(s, nullptr, c.Password.c_str());
    if (rc != SSH_AUTH_SUCCESS)
      throw EConvertError("The SSH server refused the password of " + who + ": " + Ssh().ssh_get_error(s));
    return;
  }
  ssh_key raw = nullptr;
  if (Ssh().ssh_pki_import_privkey_file(c.KeyFile.c_str(), c.Password.empty() ? nullptr : c.Password.c_str(), nullptr,
                                  nullptr, &raw) != SSH_OK)
    throw EConvertError("Cannot read the SSH private key file \"" + c.KeyFile +
                        "\": it is missing, not a private key, or its passphrase is wrong.");
  // Frees the loaded key on return or throw, whether or not the server accepts it.
  std::unique_ptr<ssh_key_struct, KeyFree> key(raw);
  rc = Ssh().ssh_userauth_publickey(s, nullptr, key.get());
  if (rc != SSH_AUTH_SUCCESS)
    throw EConvertError("The SSH server refused the key \"" + c.KeyFile + "\" of " + who + ": " + Ssh().ssh_get_error(s));
}

}  // namespace

TSSHConnection::TSSHConnection() = default;

TSSHConnection::~TSSHConnection() { Close(); }

void TSSHConnection::ApplyOption(const TSSHConnectionOption& option) {
  Host = option.SSHHost;
  Port = option.SSHPort;
  User = option.SSHUserName;
  Password = option.SSHPassword;
  KeyFile = option.SSHKeyFile;
  // A non-empty key file selects key logon, and the stored password then serves as that key's
  // passphrase.
  AuthKind = KeyFile.empty() ? "Password" : "PublicKey";
}

void TSSHConnection::LoadOption(TSSHConnectionOption& option) const {
  option.SSHHost = Host;
  option.SSHPort = Port;
  option.SSHUserName = User;
  option.SSHPassword = Password;
  option.SSHKeyFile = KeyFile;
}

// False before Open, after Close, and once the forwarder's thread has seen the session break.
bool TSSHConnection::IsOpen() const { return forwarder_ && forwarder_->Alive(); }

void TSSHConnection::Close() {
  if (!forwarder_) return;
  // Read before reset, because destroying the forwarder also drops its reason.
  std::string failure = forwarder_->Failure();
  forwarder_.reset();
  if (!failure.empty()) GlobalLog().Warn("SSH tunnel through " + Host + ":" + std::to_string(Port) + ": " + failure);
}

// Example: LocalPortNumber 4217 with 4217 and 4218 in use; both fail with EADDRINUSE, taken
// becomes 2, and 4219 is bound and returned. LocalPortNumber stays 4219 for the forward and the
// log. Any other bind or listen error throws at once.
int TSSHConnection::ListenOnLocalPort() {
  int taken = 0;
  for (;;) {
    // A new socket on each try; FdGuard closes the one that failed.
    FdGuard fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0) throw EConvertError(std::string("Cannot create a socket: ") + std::strerror(errno));
    // A port whose earlier connections linger in TIME_WAIT may be listened
    // on again; one that another socket listens on still refuses.
    int on = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(LocalPortNumber));
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd.Get(), 16) == 0)
      return fd.Release();
    if (errno != EADDRINUSE)
      throw EConvertError("Cannot listen on 127.0.0.1:" + std::to_string(LocalPortNumber) + ": " +
                          std::strerror(errno));
    if (++taken >= PortAttempts) throw EConvertError("Can not use SSH tunneling: bing listen port error.");
    ++LocalPortNumber;
  }
}

void TSSHConnection::Open() {
  // Closing first makes a second Open replace the running tunnel.
  Close();
  if (Host.empty()) throw EConvertError("No SSH server is given.");
  const std::string knownHosts = GetAppDataFolder(ProductFolderName) + "known_hosts";

  SessionPtr session(Ssh().ssh_new());
  if (!session) throw EConvertError("Cannot create an SSH session.");
  ssh_session s = session.get();
  // Typed to match what each libssh option reads: a long for the time-out, an int for no-delay and
  // a bool for config processing.
  const long timeout = TimeoutSeconds;
  const int yes = 1;
  const bool no = false;
  const char* noGlobalFile = "/dev/null";
  // Only our own known-hosts file and settings count: a user's ssh_config
  // or the system's known hosts must not change what a session does.
  SetOption(s, SSH_OPTIONS_PROCESS_CONFIG, &no, "configuration");
  SetOption(s, SSH_OPTIONS_HOST, Host.c_str(), "host");
  SetOption(s, SSH_OPTIONS_PORT, &Port, "port");
  if (!User.empty()) SetOption(s, SSH_OPTIONS_USER, User.c_str(), "user");
  SetOption(s, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str(), "known-hosts file");
  SetOption(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, noGlobalFile, "global known-hosts file");
  SetOption(s, SSH_OPTIONS_TIMEOUT, &timeout, "time-out");
  SetOption(s, SSH_OPTIONS_NODELAY, &yes, "no-delay flag");

  if (Ssh().ssh_connect(s) != SSH_OK)
    throw EConvertError("Cannot connect to the SSH server " + Host + ":" + std::to_string(Port) + ": " +
                        Ssh().ssh_get_error(s));
  // The host key is checked before signing on, so a refused server never gets the password or a
  // key signature.
  VerifySSHHostKey(s, Host, Port, knownHosts);
  Authenticate(s, *this);

  // Listening comes first because it may move LocalPortNumber, which the forward then names as its
  // originating port.
  FdGuard listener(ListenOnLocalPort());
  ssh_channel channel = Ssh().ssh_channel_new(s);
  if (channel == nullptr ||
      Ssh().ssh_channel_open_forward(channel, Host.c_str(), RemotePort, "127.0.0.1", LocalPortNumber) != SSH_OK) {
    // Copied before the channel is freed, while the session still holds the error text.
    std::string error = Ssh().ssh_get_error(s);
    if (channel != nullptr) Ssh().ssh_channel_free(channel);
    throw EConvertError("The SSH server cannot forward to port " + std::to_string(RemotePort) + " on " + Host +
                        ": " + error);
  }
  // Ownership moves only here. Any earlier throw frees the session through SessionPtr and closes
  // the listener through FdGuard.
  forwarder_ = std::make_unique<TSSHForwarder>(session.release(), listener.Release(), Host, RemotePort, channel);
  GlobalLog().Debug("SSH tunnel 127.0.0.1:" + std::to_string(LocalPortNumber) + " -> " + Host + ":" +
                    std::to_string(RemotePort) + " through " + Host + ":" + std::to_string(Port));
}

}  // namespace rowspill
