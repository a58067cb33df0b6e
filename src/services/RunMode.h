// Process-wide facts about the current run that lower layers consult
// without reaching for the application object: whether the interactive run
// is under way, the error memory of that run, and how errors are shown.
// Set by the application object on the main thread.
#pragma once

#include <functional>
#include <string>

namespace rowspill {

class TMemoryLogAppender;

// True only while the interactive run is under way.
bool IsGUIMode();
void SetGUIMode(bool on);

// The error memory (threshold error, 1,024 characters) attached to "Global"
// during the interactive run; nullptr otherwise. Not owned by callers.
TMemoryLogAppender* ErrorMemory();
void SetErrorMemory(TMemoryLogAppender* memory);

// Shows the text in the error dialog during an interactive run; does
// nothing in a command-line run. The interface installs the dialog.
void ShowError(const std::string& message);
void SetErrorPresenter(std::function<void(const std::string&)> presenter);

}  // namespace rowspill
