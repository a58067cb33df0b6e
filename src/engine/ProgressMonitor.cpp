/*
 * Drives a bound progress bar and three text labels from the counts the work reports. Bind stores
 * the controls and clears them. SetTotal chooses between a bounded bar and a busy bar. Worked
 * refreshes the bar, the percentage and a status line with elapsed and remaining time, and Done
 * sets the final position. Any control may be null, and each method skips the ones that are. The
 * status text is also kept in status_, so AppendStatus can extend it without a control.
 */
#include "engine/ProgressMonitor.h"

#include <algorithm>
#include <charconv>

#include "base/StrUtils.h"
#include "engine/Ticks.h"

namespace rowspill {

void TGUIProgressMonitor::Bind(TProgressBarControl* progressBar, TTextControl* statusText,
                               TTextControl* percentText, TTextControl* messageText) {
  progressBar_ = progressBar;
  statusText_ = statusText;
  percentText_ = percentText;
  messageText_ = messageText;
  if (messageText_) messageText_->SetTextColor(clBlue);
  Unit = "records";
  Reset();
}

void TGUIProgressMonitor::SetTotal(int n) {
  Indeterminate = n < 0;
  if (progressBar_) progressBar_->SetMax(Indeterminate ? 0 : n);
  Total = n;
}

void TGUIProgressMonitor::SetPosition(int n) {
  if (!progressBar_) return;
  // With an unknown total, the maximum moves to one past the current count, so the clamp below
  // never holds the bar short of n.
  if (Indeterminate) progressBar_->SetMax(n + 1);
  progressBar_->SetPosition(std::clamp(n, 0, std::max(0, progressBar_->Max())));
}

void TGUIProgressMonitor::ShowPercent(int n) {
  if (!percentText_) return;
  // "%.0f %%" of n * 100 / Total, formatted without the process locale.
  char buf[64];
  // Worked and Done call this only when Total > 0. For example, n = 37 and Total = 200 give 18.5,
  // which is written with zero decimals.
  const double percent = static_cast<double>(n) * 100.0 / static_cast<double>(Total);
  auto res = std::to_chars(buf, buf + sizeof buf, percent, std::chars_format::fixed, 0);
  std::string text(buf, res.ptr);
  text += " %";
  percentText_->SetText(text);
}

void TGUIProgressMonitor::Worked(int n) {
  if (Step == 0) Step = 1;
  // A count that is not a multiple of Step returns before anything is redrawn or timed.
  if (n % Step != 0) return;
  SetPosition(n);
  std::string totalText;
  if (Total > 0) {
    ShowPercent(n);
    totalText = IntToStr(Total);
  } else {
    totalText = "> " + IntToStr(n);
  }
  const double elapsed = NowTick() - StartTick;
  // An unknown total leaves nothing to extrapolate from.
  double remaining = 0;
  // Extrapolates linearly: 10000 ms elapsed at n = 250 of 1000 gives 10000 / 0.25 - 10000 = 30000
  // ms remaining.
  if (n > 0 && Total > 0) remaining = std::max(0.0, elapsed / (static_cast<double>(n) / Total) - elapsed);
  SetStatus(IntToStr(n) + " " + Unit + " / " + totalText + " " + Unit + "    Elapsed: " + FormatDuration(elapsed) +
            "    Remaining: " + FormatDuration(remaining));
}

void TGUIProgressMonitor::Done(int n) {
  SetPosition(n);
  if (Indeterminate && progressBar_) {
    // The busy bar becomes a full one, with its maximum and position both set to the final count.
    progressBar_->SetMax(n);
    progressBar_->SetPosition(std::max(0, n));
  }
  if (Total > 0) ShowPercent(n);
}

void TGUIProgressMonitor::Reset() {
  if (progressBar_) progressBar_->SetPosition(0);
  status_.clear();
  if (statusText_) statusText_->SetText(std::string());
  if (percentText_) percentText_->SetText(std::string());
  if (messageText_) messageText_->SetText(std::string());
}

void TGUIProgressMonitor::SetMessage(const std::string& text) {
  if (!messageText_) return;
  messageText_->SetText(text);
  messageText_->SetToolTip(text);
}

void TGUIProgressMonitor::SetStatus(const std::string& text) {
  status_ = text;
  if (!statusText_) return;
  statusText_->SetText(text);
  statusText_->SetToolTip(text);
}

void TGUIProgressMonitor::AppendStatus(const std::string& text) {
  // Extends what the control currently shows, or the remembered text when there is no control.
  SetStatus((statusText_ ? statusText_->Text() : status_) + "    " + text);
}

}  // namespace rowspill
