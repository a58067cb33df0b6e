/*
 * Routes a conversion's status events to output. Attach binds the status's five callbacks to the
 * outputer's virtual handlers, and Detach clears them. The log outputer writes errors, messages
 * and one summary per item through Output. The terminal outputer adds a progress line redrawn in
 * place, throttled first by record count and then by the clock. The progress outputer drives a GUI
 * monitor and a lines control, and also writes each line to the log file through
 * TOutputer::Output.
 */
#include "engine/Outputer.h"

#include "base/StrUtils.h"
#include "engine/Ticks.h"
#include "services/Log.h"

namespace rowspill {

void TOutputer::Output(const std::string& text) {
  // With no log file set, the text is dropped.
  if (!LogFile.empty()) WriteLogLine(LogFile, text);
}

void TConvertOutputer::Attach() {
  if (!Status) return;
  Status->OnError = [this](TConvertStatus&) { OnError(); };
  Status->OnMessage = [this](TConvertStatus&) { OnMessage(); };
  Status->OnStart = [this](TConvertStatus&) { OnStart(); };
  Status->OnEnd = [this](TConvertStatus&) { OnEnd(); };
  Status->OnProgress = [this](TConvertStatus&) { OnProgress(); };
}

void TConvertOutputer::Detach() {
  if (!Status) return;
  Status->OnError = nullptr;
  Status->OnMessage = nullptr;
  Status->OnStart = nullptr;
  Status->OnEnd = nullptr;
  Status->OnProgress = nullptr;
}

// ---- TLogConvertOutputer ----

void TLogConvertOutputer::OnError() { Output(Status->LastError); }

void TLogConvertOutputer::OnMessage() { Output(Status->Message); }

void TLogConvertOutputer::OnEnd() {
  const TConvertStatus& s = *Status;
  // Source and destination are written only when both are known.
  if (!s.SourceDesc.empty() && !s.DestDesc.empty()) {
    Output(s.SourceDesc);
    Output(s.DestDesc);
  }
  std::string text = IntToStr(s.Converted) + " records" + "    Elapsed: " + FormatDuration(s.Elapsed());
  if (s.ErrorCount > 0) text += ".  " + IntToStr(s.ErrorCount) + " rows can not convert.";
  Output(text);
}

// ---- TTerminalProgressOutputer ----

namespace {
// Redraws per second at the most, and records between looks at the clock.
constexpr double kRedrawMs = 250;
constexpr unsigned kRecordsPerCheck = 1024;

// Puts a comma before each digit whose remaining count is a multiple of three: 1234567 gives
// "1,234,567" and -1234 gives "-1,234".
std::string Grouped(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}
}  // namespace

std::string TTerminalProgressOutputer::ProgressLine(const TConvertStatus& s, double now) {
  const double elapsed = now - s.StartTick;
  std::string line = (s.SourceDesc.empty() ? std::string("Item") : s.SourceDesc) + ": " +
                     Grouped(s.Converted) + " rows";
  // Ticks are milliseconds, so 5000 rows in 2000 ticks gives 2,500 rows/s.
  if (elapsed > 0) line += ", " + Grouped(static_cast<long long>(s.Converted * 1000.0 / elapsed)) + " rows/s";
  if (s.TotalKnown() && s.TotalRows > 0) {
    // Converting 250 of 1000 rows in 10 s gives 25% and 30 s left (10 × 750 / 250). The percentage
    // is capped at 100.
    const int percent = static_cast<int>(100.0 * s.Converted / s.TotalRows);
    line += ", " + std::to_string(percent > 100 ? 100 : percent) + "%";
    if (s.Converted > 0 && s.Converted < s.TotalRows)
      line += ", " + FormatDuration(elapsed * (s.TotalRows - s.Converted) / s.Converted) + " left";
  }
  line += ", " + FormatDuration(elapsed) + " elapsed";
  if (s.ErrorCount > 0) line += ", " + Grouped(s.ErrorCount) + " errors";
  return line;
}

void TTerminalProgressOutputer::Draw(bool final) {
  const double now = NowTick();
  lastDraw_ = now;
  // Carriage return and erase-line redraw in place on any terminal.
  std::string text = "\r" + ProgressLine(*Status, now) + "\x1b[K";
  if (final) text += "\n";
  std::fputs(text.c_str(), stream_);
  std::fflush(stream_);
  // True while an unfinished line is on screen; the final draw ends it with a line break.
  drawn_ = !final;
}

void TTerminalProgressOutputer::OnStart() {
  sinceCheck_ = 0;
  drawn_ = false;
  Draw(false);
}

void TTerminalProgressOutputer::OnProgress() {
  // The clock is read once every 1024 progress events. A redraw needs at least 250 ms since the
  // last one, so there are at most four redraws a second.
  if (++sinceCheck_ < kRecordsPerCheck) return;
  sinceCheck_ = 0;
  if (NowTick() - lastDraw_ >= kRedrawMs) Draw(false);
}

void TTerminalProgressOutputer::OnEnd() {
  // The final progress line is drawn before the summary goes to the log.
  Draw(true);
  TLogConvertOutputer::OnEnd();
}

// ---- TProgressConvertOutputer ----

void TProgressConvertOutputer::Bind(TProgressBarControl* progressBar, TTextControl* statusText,
                                    TLinesControl* runLines, TTextControl* percentText,
                                    TTextControl* messageText) {
  monitor_.Bind(progressBar, statusText, percentText, messageText);
  RunLines = runLines;
}

void TProgressConvertOutputer::Clear() {
  if (RunLines) RunLines->Clear();
  monitor_.Reset();
}

void TProgressConvertOutputer::Output(const std::string& text) {
  if (RunLines) RunLines->AddLine(text);
  TOutputer::Output(text);
}

void TProgressConvertOutputer::OnError() { Output(Status->LastError); }

// A total of 50 gives 1, 5000 gives 50 ((5000+99)/100), 10001 gives 100, and -1 gives 100.
int TProgressConvertOutputer::StepForTotal(int total) {
  if (total < 0) return 100;
  if (total < 100) return 1;
  if (total <= 10000) return (total + 99) / 100;
  return 100;
}

void TProgressConvertOutputer::OnStart() {
  monitor_.StartTick = NowTick();
  monitor_.SetTotal(Status->TotalRows);
  monitor_.Step = StepForTotal(Status->TotalRows);
  // Shows zero progress before the first record.
  monitor_.Worked(0);
}

void TProgressConvertOutputer::OnProgress() { monitor_.Worked(Status->Converted); }

void TProgressConvertOutputer::OnEnd() {
  const TConvertStatus& s = *Status;
  monitor_.SetTotal(s.TotalRows);
  monitor_.Done(s.Converted);
  std::string text = IntToStr(s.Converted) + " records" + ",    Elapsed: " + FormatDuration(s.Elapsed());
  if (!s.SourceDesc.empty() && !s.DestDesc.empty()) text += ".    " + s.SourceDesc + ",    " + s.DestDesc;
  text += ".    ";
  if (s.ErrorCount > 0) text += IntToStr(s.ErrorCount) + " rows can not convert.";
  monitor_.SetStatus(text);
  Output(text);
  std::string message;
  // The error notice comes first, then any stop message; the message control is left alone when
  // both are empty.
  if (!s.LastError.empty()) message = "Error, please see log.    ";
  if (!s.Message.empty()) message += s.Message;
  if (!message.empty()) monitor_.SetMessage(message);
}

}  // namespace rowspill
