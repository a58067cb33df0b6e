// The scrambling of stored passwords (logon and SSH): DES in ECB mode under
// a key derived from the configured pass phrase by MD5, written as
// lower-case hex. Bit-exact with files and settings written by earlier
// versions for every password made of characters up to U+00FF.
#pragma once

#include <string>

namespace rowspill {

// The pass phrase of the configuration (config.ini, default "80617").
std::string EncryptPassword(const std::string& password);
std::string DecryptPassword(const std::string& hexText);

// With an explicit pass phrase.
// Raises EConvertError "Error: the last char is NULL char." for a password
// ending in NUL, and a clear message for characters above U+00FF (which the
// scheme cannot hold) or text that is not UTF-8.
std::string EncryptPassword(const std::string& password, const std::string& passPhrase);
// Raises EConvertError "Error: not a Hex String" for a character that is no
// hex digit.
std::string DecryptPassword(const std::string& hexText, const std::string& passPhrase);

// Whether the scrambling can hold every character of the password.
bool CanScramblePassword(const std::string& password);

}  // namespace rowspill
