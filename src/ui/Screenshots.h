// The screenshot run (scripts/screenshots.sh): with ROWSPILL_SCREENSHOTS
// set to a folder, the desktop program logs on with the logon given in
// ROWSPILL_SCREENSHOT_LOGON ("server=...;port=...;database=...;
// username=...;password=...;auth=server"), opens every session file of
// ROWSPILL_SCREENSHOT_SESSIONS (so the recent lists are filled), saves
// PNGs of the logon dialog, the main window with the tree expanded, the
// start dialog and the batch-file dialog into the folder, and ends.
#pragma once

namespace rowspill {

class TMainForm;
class TBatchFileCreator;

bool ScreenshotMode();
void TakeScreenshots(TMainForm& form, TBatchFileCreator& batchFileCreator);

}  // namespace rowspill
