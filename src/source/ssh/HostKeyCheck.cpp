/*
 * Checks an SSH server's host key against the known-hosts file before a connection goes on.
 * VerifySSHHostKey describes the key by type, SHA-256 fingerprint and size. It returns for a known
 * key and refuses a changed one. For an unknown key it asks the process-wide asker set by
 * SetSSHHostKeyAsker, and only an accepted key is written back to the file. With no asker set, an
 * unknown key is refused.
 */
#include "source/ssh/HostKeyCheck.h"

#include <nettle/base64.h>

#include <cstdint>
#include <vector>

#include "base/Errors.h"
#include "source/ssh/SshApi.h"

namespace rowspill {

namespace {

// A function-local static, so the asker exists on first use whatever the static initialisation
// order. It starts empty.
TSSHHostKeyAsker& Asker() {
  static TSSHHostKeyAsker asker;
  return asker;
}

std::string HostPort(const std::string& host, int port) { return host + ":" + std::to_string(port); }

// Bits of a big-endian unsigned number, leading zero bytes and bits
// (the sign byte of an SSH mpint) left out.
int NumberBits(const uint8_t* p, size_t n) {
  // Example: for 00 01 FF the leading zero is skipped, leaving two bytes. That gives 8 bits for
  // the lower byte plus 1 bit for 0x01, so 9. An all-zero number gives 0.
  while (n > 0 && *p == 0) {
    ++p;
    --n;
  }
  if (n == 0) return 0;
  int bits = static_cast<int>(n - 1) * 8;
  for (uint8_t top = *p; top != 0; top >>= 1) ++bits;
  return bits;
}

// The size of an RSA modulus or a DSA prime, read from the key's wire form
// (string type, then mpints: e, n for RSA; p, ... for DSA).
int BitsFromBlob(ssh_key key, int fieldIndex) {
  char* b64 = nullptr;
  // Any export or decode failure returns 0, which QuestionText treats as an unknown length and
  // leaves out.
  if (Ssh().ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || b64 == nullptr) return 0;
  std::string text(b64);
  Ssh().ssh_string_free_char(b64);
  // BASE64_DECODE_LENGTH gives an upper bound; len is then updated to the number of bytes actually
  // decoded.
  std::vector<uint8_t> blob(BASE64_DECODE_LENGTH(text.size()));
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  size_t len = blob.size();
  if (!base64_decode_update(&ctx, &len, blob.data(), text.size(), text.data()) || !base64_decode_final(&ctx))
    return 0;
  size_t pos = 0;
  // Each field is a 4-byte big-endian length followed by that many bytes, and fields before
  // fieldIndex are skipped. For RSA, field 0 is the type name, 1 the exponent and 2 the modulus.
  for (int field = 0;; ++field) {
    if (pos + 4 > len) return 0;
    uint32_t n = (uint32_t(blob[pos]) << 24) | (uint32_t(blob[pos + 1]) << 16) | (uint32_t(blob[pos + 2]) << 8) |
                 uint32_t(blob[pos + 3]);
    pos += 4;
    // Written as n > len - pos so the sum pos + n is never formed. pos <= len holds here because
    // of the check above.
    if (n > len - pos) return 0;
    if (field == fieldIndex) return NumberBits(blob.data() + pos, n);
    pos += n;
  }
}

// Curve keys have a fixed size by type, RSA and DSA sizes are read from the key itself, and other
// types give 0.
int KeyBits(ssh_key key) {
  switch (Ssh().ssh_key_type(key)) {
    case SSH_KEYTYPE_ED25519:
      return 256;
    case SSH_KEYTYPE_ECDSA_P256:
      return 256;
    case SSH_KEYTYPE_ECDSA_P384:
      return 384;
    case SSH_KEYTYPE_ECDSA_P521:
      return 521;
    case SSH_KEYTYPE_RSA:
      return BitsFromBlob(key, 2);
    case SSH_KEYTYPE_DSS:
      return BitsFromBlob(key, 1);
    default:
      return 0;
  }
}

std::string QuestionText(const TSSHHostKeyQuestion& q) {
  std::string text = "The authenticity of server can not be verified.\r\n";
  text += "Fingerprint for the key received from server: " + q.Fingerprint + ".\r\n";
  text += "Key type: " + q.KeyType + ".\r\n";
  if (q.Bits > 0) text += "Key length: " + std::to_string(q.Bits) + " bits.\r\n";
  text += "Are you sure you want to continue connecting?";
  return text;
}

}  // namespace

void SetSSHHostKeyAsker(TSSHHostKeyAsker asker) { Asker() = std::move(asker); }

const TSSHHostKeyAsker& SSHHostKeyAsker() { return Asker(); }

TSSHHostKeyQuestion DescribeSSHKey(ssh_key key) {
  TSSHHostKeyQuestion q;
  const char* type = Ssh().ssh_key_type_to_char(Ssh().ssh_key_type(key));
  q.KeyType = type ? type : "unknown";
  unsigned char* hash = nullptr;
  size_t hashLen = 0;
  // The fingerprint stays empty when hashing fails, and the hash is freed only when it was
  // obtained.
  if (Ssh().ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) == 0) {
    char* fp = Ssh().ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen);
    if (fp != nullptr) q.Fingerprint = fp;
    Ssh().ssh_string_free_char(fp);
    Ssh().ssh_clean_pubkey_hash(&hash);
  }
  q.Bits = KeyBits(key);
  return q;
}

void VerifySSHHostKey(ssh_session session, const std::string& host, int port, const std::string& knownHostsFile) {
  ssh_key key = nullptr;
  if (Ssh().ssh_get_server_publickey(session, &key) != SSH_OK)
    throw EConvertError(std::string("The SSH server sent no host key: ") + Ssh().ssh_get_error(session));
  TSSHHostKeyQuestion q = DescribeSSHKey(key);
  // The key is freed as soon as it has been described; only the copied strings and the bit count
  // are used afterwards.
  Ssh().ssh_key_free(key);
  q.Host = host;
  q.Port = port;
  const std::string shown = q.KeyType + " key " + q.Fingerprint;

  // Only a known, matching key returns without asking. A changed key, or a key of another type for
  // the host, is refused outright and never offered to the asker.
  switch (Ssh().ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK:
      return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      throw EConvertError("The host key of the SSH server " + HostPort(host, port) + " (" + shown +
                          ") does not match the key stored for it in " + knownHostsFile +
                          ". The connection is refused. If the server's key was replaced on purpose, remove "
                          "its old entry from that file and connect again.");
    // An unknown host and a missing known-hosts file both fall through to asking.
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
      break;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
      throw EConvertError("Cannot check the host key of the SSH server " + HostPort(host, port) + " against " +
                          knownHostsFile + ": " + Ssh().ssh_get_error(session));
  }

  // With no asker, an unknown key is refused rather than accepted without a question.
  if (!Asker())
    throw EConvertError("The host key of the SSH server " + HostPort(host, port) + " (" + shown +
                        ") is not known. A run without the desktop program never accepts a new host key: "
                        "confirm it once by logging on from the desktop program, or add it to " +
                        knownHostsFile + ".");
  // The prompt text is built only when the asker is about to be called.
  q.Text = QuestionText(q);
  if (!Asker()(q))
    throw EConvertError("The host key of the SSH server " + HostPort(host, port) + " (" + shown +
                        ") was not accepted.");
  // Only an accepted key reaches the file, and a failed write raises even after the key was
  // accepted.
  if (Ssh().ssh_session_update_known_hosts(session) != SSH_OK)
    throw EConvertError("Cannot store the host key in " + knownHostsFile + ": " + Ssh().ssh_get_error(session));
}

}  // namespace rowspill
