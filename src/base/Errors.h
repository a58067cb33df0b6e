// Errors of the whole system: exceptions that carry the message text shown to
// the user and written to the logs, exactly as it must appear.
#pragma once

#include <stdexcept>
#include <string>

namespace rowspill {

// Root of every error the system raises on purpose. what() is the message.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// File input/output failures. Messages follow the "I/O error N" form where a
// platform error code applies ("I/O error 32" for a file locked by another
// writer), otherwise the system's error text.
class EInOutError : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

// A checked cast that failed (comparing option objects of different classes).
class EInvalidCast : public EConvertError {
 public:
  EInvalidCast() : EConvertError("Invalid class typecast") {}
};

// Text that should have been a number ("'abc' is not a valid integer value").
class EConvertTextError : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

// Errors raised by the database-access layer; the message carries the
// driver's diagnostic text.
class EDatabaseError : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

}  // namespace rowspill
