// A crontab the tests may change. The real crontab command runs in a
// private mount namespace in which a temporary folder stands in for cron's
// spool, so the machine's own tables are never read or written. Where a
// mount namespace cannot be made, a throw-away user created for the test
// (and removed with everything it owned) holds the table instead. Both
// need root; otherwise the sandbox is not ready and Reason says why.
#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace rowspill::test {

class CrontabSandbox {
 public:
  CrontabSandbox();
  ~CrontabSandbox();
  CrontabSandbox(const CrontabSandbox&) = delete;
  CrontabSandbox& operator=(const CrontabSandbox&) = delete;

  bool Ready() const { return reason_.empty(); }
  const std::string& Reason() const { return reason_; }
  // The program and leading arguments that stand for "crontab".
  const std::vector<std::string>& Command() const { return command_; }
  // The whole table as `crontab -l` lists it (empty when there is none).
  std::string Table() const;
  // Replaces the table through `crontab -`.
  void SetTable(const std::string& text) const;

 private:
  TempDir dir_;
  std::vector<std::string> command_;
  std::string user_;  // the throw-away user, when one was made
  std::string reason_;
};

}  // namespace rowspill::test
