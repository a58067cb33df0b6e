/*
 * Each setter first stores what the engine may read back (atomics for the bar, a mutex-guarded
 * string for the label), then hands the widget update to Post. Post queues a lambda onto the
 * widget's thread, so export-thread callers never touch Qt widgets directly.
 */
#include "ui/wizard/QtDisplayControls.h"

#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace rowspill {
namespace {

// Runs `f` on the widget's thread: at once when already there (keeps the
// order of a caller that also posts), else queued.
template <typename W, typename F>
void Post(const QPointer<W>& widget, F f) {
  if (!widget) return;
  // The copy is checked again when the lambda runs, because the widget can be destroyed between
  // posting and running.
  QPointer<W> guard = widget;
  QMetaObject::invokeMethod(
      widget.data(),
      [guard, f] {
        if (guard) f(guard.data());
      },
      Qt::AutoConnection);
}

}  // namespace

TQtProgressBar::TQtProgressBar(QProgressBar* bar) : bar_(bar) {}
TQtTextControl::TQtTextControl(QLabel* label) : label_(label) {}
TQtLinesControl::TQtLinesControl(QPlainTextEdit* edit) : edit_(edit) {}

void TQtProgressBar::SetMax(int max) {
  // Stored before posting so that Max() returns the new value at once, even while the bar still
  // shows the old range.
  max_ = max;
  Post(bar_, [max](QProgressBar* b) { b->setRange(0, max); });
}

void TQtProgressBar::SetPosition(int position) {
  position_ = position;
  Post(bar_, [position](QProgressBar* b) { b->setValue(position); });
}

void TQtTextControl::SetText(const std::string& text) {
  {
    // Text() can run on another thread than SetText, so both sides take the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
  }
  QString t = QString::fromStdString(text);
  Post(label_, [t](QLabel* l) { l->setText(t); });
}

std::string TQtTextControl::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

void TQtTextControl::SetToolTip(const std::string& text) {
  QString t = QString::fromStdString(text);
  Post(label_, [t](QLabel* l) { l->setToolTip(t); });
}

void TQtTextControl::SetTextColor(TColor color) {
  // Six lower-case hex digits, zero-padded: a color of 255 gives "color: #0000ff;".
  QString sheet = QString("color: #%1;").arg(color, 6, 16, QChar('0'));
  Post(label_, [sheet](QLabel* l) { l->setStyleSheet(sheet); });
}

void TQtLinesControl::Clear() {
  Post(edit_, [](QPlainTextEdit* e) { e->clear(); });
}

void TQtLinesControl::AddLine(const std::string& line) {
  QString t = QString::fromStdString(line);
  Post(edit_, [t](QPlainTextEdit* e) { e->appendPlainText(t); });
}

}  // namespace rowspill
