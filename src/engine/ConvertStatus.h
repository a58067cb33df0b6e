// TConvertStatus: what the record converter reports about the item under
// way: counters, times, the stop message, the last error, the source and
// destination descriptions, and five events the outputers bind to.
//
// Owned by the converter (one per converter, reused for every item); the
// outputers keep a plain pointer to it. Events may be unset. Single thread.
#pragma once

#include <functional>
#include <string>

namespace rowspill {

class TConvertStatus {
 public:
  using TStatusEvent = std::function<void(TConvertStatus&)>;

  TStatusEvent OnStart;
  TStatusEvent OnEnd;
  TStatusEvent OnError;
  TStatusEvent OnMessage;
  TStatusEvent OnProgress;

  // Rows the reader will deliver; negative when unknown (the count failed).
  int TotalRows = 0;
  // Rows handled minus record errors, never below 0.
  int Converted = 0;
  int ErrorCount = 0;
  // Milliseconds of the tick counter (Ticks.h).
  double StartTick = 0;
  double EndTick = 0;
  // Why the loop stopped early; empty otherwise.
  std::string Message;
  std::string LastError;
  std::string SourceDesc;
  std::string DestDesc;

  // Resets the counters and texts of one item, stamps the start, OnStart.
  void Start();
  // Stamps the end, OnEnd.
  void Finish();
  void RaiseError() { if (OnError) OnError(*this); }
  void RaiseMessage() { if (OnMessage) OnMessage(*this); }
  void RaiseProgress() { if (OnProgress) OnProgress(*this); }
  // A run that ended cleanly makes the total what was converted (an
  // estimate or an unknown total becomes exact).
  void AdjustTotal();
  // Milliseconds since Start.
  double Elapsed() const;
  bool TotalKnown() const { return TotalRows >= 0; }
};

}  // namespace rowspill
