// Progress monitors: what drives a progress bar and its three labels.
//
// TProgressMonitor is the contract; TGUIProgressMonitor drives display
// controls (DisplayControls.h) that it does not own: the run view that
// binds them keeps them alive while the monitor lives. TMockProgressMonitor
// does nothing, for code without a display. Single thread.
#pragma once

#include <string>

#include "engine/DisplayControls.h"

namespace rowspill {

class TProgressMonitor {
 public:
  virtual ~TProgressMonitor() = default;
  virtual void SetTotal(int n) = 0;
  virtual void Worked(int n) = 0;
  virtual void Done(int n) = 0;
  virtual void Reset() = 0;
  virtual void SetMessage(const std::string& text) = 0;
  virtual void SetStatus(const std::string& text) = 0;

  // Milliseconds of the tick counter (Ticks.h) when the work started.
  double StartTick = 0;
};

class TMockProgressMonitor : public TProgressMonitor {
 public:
  void SetTotal(int) override {}
  void Worked(int) override {}
  void Done(int) override {}
  void Reset() override {}
  void SetMessage(const std::string&) override {}
  void SetStatus(const std::string&) override {}
};

class TGUIProgressMonitor : public TProgressMonitor {
 public:
  // Keeps the controls (any may be null), shows the message text in blue,
  // sets Unit to "records" and resets.
  void Bind(TProgressBarControl* progressBar, TTextControl* statusText, TTextControl* percentText,
            TTextControl* messageText);

  // A negative total is unknown: the bar becomes a busy bar until Done.
  void SetTotal(int n) override;
  // Refreshes the display when n is a multiple of Step: bar, percentage,
  // "<n> <unit> / <total> <unit>    Elapsed: ..    Remaining: ..".
  void Worked(int n) override;
  void Done(int n) override;
  void Reset() override;
  void SetMessage(const std::string& text) override;
  void SetStatus(const std::string& text) override;
  // The current status text, four blanks and the text.
  void AppendStatus(const std::string& text);

  // Refresh only for counts that are multiples of Step; 0 counts as 1.
  int Step = 1;
  std::string Unit;
  int Total = 0;
  bool Indeterminate = false;

 private:
  void SetPosition(int n);
  void ShowPercent(int n);

  TProgressBarControl* progressBar_ = nullptr;
  TTextControl* statusText_ = nullptr;
  TTextControl* percentText_ = nullptr;
  TTextControl* messageText_ = nullptr;
  // The status text as last set, so AppendStatus works without a control.
  std::string status_;
};

}  // namespace rowspill
