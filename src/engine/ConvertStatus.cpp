/*
 * Start and Finish bracket one item with tick stamps and fire the bound events.
 */
#include "engine/ConvertStatus.h"

#include "engine/Ticks.h"

namespace rowspill {

void TConvertStatus::Start() {
  Converted = 0;
  ErrorCount = 0;
  Message.clear();
  LastError.clear();
  StartTick = NowTick();
  if (OnStart) OnStart(*this);
}

void TConvertStatus::Finish() {
  EndTick = NowTick();
  if (OnEnd) OnEnd(*this);
}

void TConvertStatus::AdjustTotal() {
  // With an estimate of 1000, 980 converted and no errors, TotalRows becomes 980; any error keeps
  // 1000.
  if (Converted != TotalRows && ErrorCount == 0) TotalRows = Converted;
}

double TConvertStatus::Elapsed() const { return NowTick() - StartTick; }

}  // namespace rowspill
