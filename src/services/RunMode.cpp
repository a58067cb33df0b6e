/*
 * Holds process-wide run-mode state: the GUI flag, an unowned error-memory appender pointer and an
 * error-presenter callback. ShowError calls the presenter only in GUI mode.
 */
#include "services/RunMode.h"

namespace rowspill {

namespace {
bool guiMode = false;
TMemoryLogAppender* errorMemory = nullptr;
std::function<void(const std::string&)>& Presenter() {
  static std::function<void(const std::string&)> presenter;
  return presenter;
}
}  // namespace

bool IsGUIMode() { return guiMode; }
void SetGUIMode(bool on) { guiMode = on; }
TMemoryLogAppender* ErrorMemory() { return errorMemory; }
void SetErrorMemory(TMemoryLogAppender* memory) { errorMemory = memory; }

void ShowError(const std::string& message) {
  // Without a presenter, or outside GUI mode, nothing happens.
  if (guiMode && Presenter()) Presenter()(message);
}

void SetErrorPresenter(std::function<void(const std::string&)> presenter) {
  Presenter() = std::move(presenter);
}

}  // namespace rowspill
