// Outputers: where the executor's lines and the converter's status events
// go. TOutputer appends lines to the conversion log file (when one is set);
// TConvertOutputer binds to a converter's TConvertStatus; the log outputer
// serves headless runs, the progress outputer the interactive run view.
//
// An outputer does not own the status it is given: Attach installs events
// on it that call back into the outputer, so the outputer must outlive every
// conversion that runs after Attach, or call Detach first. Controls given
// to Bind are not owned either. Single thread.
#pragma once

#include <cstdio>
#include <string>

#include "engine/ConvertStatus.h"
#include "engine/DisplayControls.h"
#include "engine/ProgressMonitor.h"

namespace rowspill {

class TOutputer {
 public:
  virtual ~TOutputer() = default;
  virtual void Attach() = 0;
  virtual void Clear() {}
  // Appends the text as one timestamped line to LogFile when it is set;
  // raises the line writer's error when the file cannot be written.
  virtual void Output(const std::string& text);

  void SetLogFile(const std::string& logFile) { LogFile = logFile; }
  std::string LogFile;
};

class TConvertOutputer : public TOutputer {
 public:
  // Binds the status's five events to the five operations below.
  void Attach() override;
  // Removes the events Attach installed.
  void Detach();
  void SetStatus(TConvertStatus* status) { Status = status; }

  virtual void OnError() = 0;
  virtual void OnMessage() = 0;
  virtual void OnStart() = 0;
  virtual void OnEnd() = 0;
  virtual void OnProgress() = 0;

  TConvertStatus* Status = nullptr;
};

// Headless runs: errors, the stop message and each item's summary go to
// the log file.
class TLogConvertOutputer : public TConvertOutputer {
 public:
  void OnError() override;
  void OnMessage() override;
  void OnStart() override {}
  void OnEnd() override;
  void OnProgress() override {}
};

// Headless runs watched on a terminal: what the log outputer does, plus
// one progress line per item on `stream` (the program's standard error),
// redrawn in place at most a few times a second: the item, rows, rate and,
// with a known total, percent and remaining time. The item ends with its
// final line and a line break. Made only when standard error is a terminal,
// so log files and scheduled runs see nothing of it.
class TTerminalProgressOutputer : public TLogConvertOutputer {
 public:
  explicit TTerminalProgressOutputer(std::FILE* stream) : stream_(stream) {}
  void OnStart() override;
  void OnEnd() override;
  void OnProgress() override;
  // The progress line of `status` at `now` (a tick), without control bytes.
  static std::string ProgressLine(const TConvertStatus& status, double now);

 private:
  void Draw(bool final);

  std::FILE* stream_;
  // Records since the clock was last read: reading it per record would cost
  // more than the record.
  unsigned sinceCheck_ = 0;
  double lastDraw_ = 0;
  bool drawn_ = false;
};

// Interactive runs: a progress display and the run view's text area.
class TProgressConvertOutputer : public TConvertOutputer {
 public:
  void Bind(TProgressBarControl* progressBar, TTextControl* statusText, TLinesControl* runLines,
            TTextControl* percentText, TTextControl* messageText);

  void Clear() override;
  // A line in the text area, then the log file line.
  void Output(const std::string& text) override;
  void OnError() override;
  void OnMessage() override {}
  void OnStart() override;
  void OnEnd() override;
  void OnProgress() override;

  TGUIProgressMonitor& Monitor() { return monitor_; }
  // The refresh step for an item of `total` rows: every row below 100,
  // about a hundred refreshes up to 10,000, every 100th row above (and when
  // the total is unknown).
  static int StepForTotal(int total);

  TLinesControl* RunLines = nullptr;

 private:
  TGUIProgressMonitor monitor_;
};

}  // namespace rowspill
