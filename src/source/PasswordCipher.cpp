/*
 * Scrambles passwords into hex text and back, using the DES and MD5 of the Nettle library.
 * Encryption decodes the UTF-8 text to code points and keeps one byte per character, so only
 * U+0000 to U+00FF fit. It pads the bytes with zeros to whole 8-byte blocks, encrypts each block
 * under a key derived from the pass phrase, and writes two lower-case hex digits per byte.
 * Decryption reverses this: it turns hex into bytes, keeps whole blocks only, decrypts them,
 * strips trailing zero bytes and turns each byte back into a UTF-8 character. The one-argument
 * forms take the pass phrase from the application configuration.
 */
#include "source/PasswordCipher.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <optional>
#include <vector>

#include "base/Errors.h"
#include "services/AppConfig.h"

namespace rowspill {

namespace {

// UTF-8 to code points; nullopt for malformed text.
std::optional<std::vector<uint32_t>> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t n;
    // The lead byte gives the sequence length, 1 to 4, and its payload bits. A stray continuation
    // byte or a lead byte of 0xF8 or above is rejected.
    if (b < 0x80) { cp = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; n = 4; }
    else return std::nullopt;
    // A sequence cut short at the end of the text is rejected.
    if (i + n > s.size()) return std::nullopt;
    for (size_t k = 1; k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else {
    // Only ever given byte values, so the two-byte form is enough. Example: 0xE9 becomes C3 A9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The 8 key bytes: the first 8 characters of the upper-case hex MD5 of the
// pass phrase, where the digest covers as many bytes of the phrase's
// UTF-16LE form as the phrase has characters.
void DeriveKey(const std::string& passPhrase, uint8_t key[DES_KEY_SIZE]) {
  auto cps = CodePoints(passPhrase);
  std::vector<uint8_t> utf16;
  // A pass phrase that is not UTF-8 leaves utf16 empty, so the key comes from the MD5 of no bytes.
  if (cps) {
    for (uint32_t cp : *cps) {
      if (cp >= 0x10000) {
        uint32_t v = cp - 0x10000;
        // Characters above U+FFFF become a surrogate pair, and each unit is written low byte
        // first.
        uint16_t hi = static_cast<uint16_t>(0xD800 + (v >> 10)), lo = static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
        for (uint16_t u : {hi, lo}) {
          utf16.push_back(static_cast<uint8_t>(u & 0xFF));
          utf16.push_back(static_cast<uint8_t>(u >> 8));
        }
      } else {
        utf16.push_back(static_cast<uint8_t>(cp & 0xFF));
        utf16.push_back(static_cast<uint8_t>(cp >> 8));
      }
    }
  }
  size_t chars = utf16.size() / 2;
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, chars, utf16.data());
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < DES_KEY_SIZE; ++i) {
    uint8_t b = digest[i / 2];
    // Even key bytes take the high nibble and odd ones the low nibble of digest[i/2]. The key is
    // therefore eight ASCII hex characters made from the first four digest bytes.
    key[i] = static_cast<uint8_t>(kHex[(i % 2 == 0) ? (b >> 4) : (b & 0xF)]);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool CanScramblePassword(const std::string& password) {
  auto cps = CodePoints(password);
  if (!cps) return false;
  for (uint32_t cp : *cps)
    if (cp > 0xFF) return false;
  return true;
}

std::string EncryptPassword(const std::string& password) { return EncryptPassword(password, AppConfig().PassPhrase); }

std::string DecryptPassword(const std::string& hexText) { return DecryptPassword(hexText, AppConfig().PassPhrase); }

std::string EncryptPassword(const std::string& password, const std::string& passPhrase) {
  // An empty password gives empty text and no block at all.
  if (password.empty()) return {};
  auto cps = CodePoints(password);
  if (!cps) throw EConvertError("The password is not valid UTF-8 text and cannot be stored.");
  // A trailing NUL could not be told apart from the zero padding that decryption strips, so it is
  // refused.
  if (cps->back() == 0) throw EConvertError("Error: the last char is NULL char.");
  std::vector<uint8_t> bytes;
  for (uint32_t cp : *cps) {
    if (cp > 0xFF)
      throw EConvertError(
          "The password cannot be stored: it contains characters beyond U+00FF, which the password "
          "scrambling cannot hold.");
    bytes.push_back(static_cast<uint8_t>(cp));
  }
  while (bytes.size() % DES_BLOCK_SIZE != 0) bytes.push_back(0);
  uint8_t key[DES_KEY_SIZE];
  DeriveKey(passPhrase, key);
  des_ctx ctx;
  des_set_key(&ctx, key);  // parity bits are ignored; the derived key is never weak
  std::vector<uint8_t> out(bytes.size());
  des_encrypt(&ctx, bytes.size(), out.data(), bytes.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : out) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0xF];
  }
  return hex;
}

std::string DecryptPassword(const std::string& hexText, const std::string& passPhrase) {
  std::vector<uint8_t> bytes;
  // Reads two digits at a time; a final odd digit is handled after the loop.
  for (size_t i = 0; i + 1 < hexText.size(); i += 2) {
    int hi = HexValue(hexText[i]), lo = HexValue(hexText[i + 1]);
    if (hi < 0 || lo < 0) throw EConvertError("Error: not a Hex String");
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  // A final odd character is ignored when it is a hex digit and rejected when it is not.
  if (hexText.size() % 2 == 1 && HexValue(hexText.back()) < 0) throw EConvertError("Error: not a Hex String");
  // A partial block at the end is dropped. Fewer than 8 bytes give an empty password.
  bytes.resize(bytes.size() - bytes.size() % DES_BLOCK_SIZE);
  if (bytes.empty()) return {};
  uint8_t key[DES_KEY_SIZE];
  DeriveKey(passPhrase, key);
  des_ctx ctx;
  des_set_key(&ctx, key);
  std::vector<uint8_t> plain(bytes.size());
  des_decrypt(&ctx, bytes.size(), plain.data(), bytes.data());
  while (!plain.empty() && plain.back() == 0) plain.pop_back();
  std::string result;
  for (uint8_t b : plain) AppendUtf8(result, b);
  return result;
}

}  // namespace rowspill
