// The engine's display elements over Qt widgets, callable from the thread
// that runs the export. Every change is posted to the widget's (main)
// thread; values the engine reads back (a bar's maximum and position, a
// label's text) are kept here, so no call ever waits for the window. A
// widget that is gone by the time a post arrives is skipped.
#pragma once

#include <QPointer>

#include <atomic>
#include <mutex>
#include <string>

#include "engine/DisplayControls.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace rowspill {

class TQtProgressBar : public TProgressBarControl {
 public:
  explicit TQtProgressBar(QProgressBar* bar);
  void SetMax(int max) override;
  int Max() const override { return max_; }
  void SetPosition(int position) override;
  int Position() const override { return position_; }

 private:
  QPointer<QProgressBar> bar_;
  std::atomic<int> max_{100};
  std::atomic<int> position_{0};
};

class TQtTextControl : public TTextControl {
 public:
  explicit TQtTextControl(QLabel* label);
  void SetText(const std::string& text) override;
  std::string Text() const override;
  void SetToolTip(const std::string& text) override;
  void SetTextColor(TColor color) override;

 private:
  QPointer<QLabel> label_;
  mutable std::mutex mutex_;
  std::string text_;
};

class TQtLinesControl : public TLinesControl {
 public:
  explicit TQtLinesControl(QPlainTextEdit* edit);
  void Clear() override;
  void AddLine(const std::string& line) override;

 private:
  QPointer<QPlainTextEdit> edit_;
};

}  // namespace rowspill
