// The interactive flow around session files: whether a changed session is
// offered for saving, the "Save Session" dialog's checks on the file name,
// saving with a batch file on request, moving options between a wizard's
// controllers and its session, and the four kinds of session file the
// desktop program opens.
//
// The windows themselves belong to the interface, which installs a
// TSessionUserInterface (and the application's TSessionManager) at the
// start of the interactive run. Without one, nothing is asked and nothing
// is saved. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace rowspill {

class TConvertTypeOptions;
class TTaskSession;

// The logic of the "Save Session" dialog; the interface shows it.
class TSessionSaveDlg {
 public:
  std::string FileName;  // the edit's text
  std::string FileFilter;
  std::string DefaultExt;  // without the dot
  std::string Description;  // "Save Session (" + title + ")"
  bool Saved = false;
  bool MakeBatchFile = false;
  // Set when ValidateFileName fails: the text to show before the edit gets
  // the focus again.
  std::string Message;

  // Completes FileName (documents folder for a bare name, default
  // extension) and proves the file can be written by creating it when
  // missing.
  bool ValidateFileName();
};

// The questions and dialogs of this flow, answered by the interface.
class TSessionUserInterface {
 public:
  virtual ~TSessionUserInterface() = default;
  // A Yes/No confirmation; true for Yes.
  virtual bool Confirm(const std::string& text) = 0;
  // Runs the "Save Session" dialog modally; its buttons set Saved and
  // MakeBatchFile after ValidateFileName passed.
  virtual void ExecuteSaveDialog(TSessionSaveDlg& dialog) = 0;
  // An error that did not stop the flow.
  virtual void ShowError(const std::string& message) = 0;
};

TSessionUserInterface* SessionUserInterface();
// Not owned; nullptr removes it.
void SetSessionUserInterface(TSessionUserInterface* ui);

// Makes batch files for saved sessions (the batch-file creator).
class TSessionBatchMaker {
 public:
  virtual ~TSessionBatchMaker() = default;
  // Shows the batch-file dialog for the session file; true when a batch
  // file was made.
  virtual bool ShowBatchDialogFor(const std::string& sessionFileName) = 0;
};

// One save question for one session (not owned).
class TSessionSaver {
 public:
  explicit TSessionSaver(TTaskSession& session) : session_(session) {}

  bool MakeBatchFile = false;

  // Not blank, changed, and the user says Yes, tested in that order.
  bool NeedsSave();
  bool AskSave();
  // The dialog; when it ends saved, the session is saved to its name.
  void ShowSaveDialog();

 private:
  TTaskSession& session_;
};

class TSessionManager {
 public:
  // The batch maker is not owned; nullptr makes no batch files.
  explicit TSessionManager(TSessionBatchMaker* batchMaker = nullptr) : batchMaker_(batchMaker) {}

  bool NeedsSave(TTaskSession& session);
  // The save dialog, then the batch-file dialog when asked for. True when
  // the session's file exists afterwards.
  bool SaveSessionAs(TTaskSession& session);

  // The application's manager during the interactive run; nullptr
  // otherwise. Not owned.
  static TSessionManager* Instance();
  static void SetInstance(TSessionManager* manager);

 private:
  TSessionBatchMaker* batchMaker_;
};

// What the save/load agent needs of a wizard's controller.
class TSessionController {
 public:
  virtual ~TSessionController() = default;
  virtual std::string ClassName() const = 0;
  // Shows its own message when it fails.
  virtual bool Validate() = 0;
  // The views' contents into the session's options.
  virtual void SaveSessionOptions() = 0;
  // The session's options into the views.
  virtual void LoadSessionOptions() = 0;
};

// The wizard's controllers in order; calls each of them in turn.
class TConvertSessionFormMapper {
 public:
  std::vector<TSessionController*> Controllers;  // not owned

  // Stops at the first that fails.
  bool Validate();
  // A controller's error is logged ("Class: <class>.SaveSessionOptions,
  // <message>") and raised as "Can not save session".
  void SaveSessionOptions();
  // Likewise with "LoadSessionOptions" and "Can not load session".
  void LoadSessionOptions();
};

class TConvertSessionSaveLoadAgent {
 public:
  // Neither is owned.
  TConvertSessionSaveLoadAgent(TTaskSession& session, TConvertSessionFormMapper& mapper)
      : session_(session), mapper_(mapper) {}

  // Asked when the wizard closes: true when it may close. An error on the
  // way is shown, and the wizard still closes.
  bool SaveOnClose();
  // The run page's "Save Session": false when a controller refuses.
  bool SaveSession();
  void LoadSession(const std::string& fileName);

 private:
  TTaskSession& session_;
  TConvertSessionFormMapper& mapper_;
};

// The four kinds of session file the desktop program opens.
enum class TSessionKind { Table, Query, AllTables, SimilarTables };
inline constexpr TSessionKind AllSessionKinds[] = {TSessionKind::Table, TSessionKind::Query,
                                                  TSessionKind::AllTables, TSessionKind::SimilarTables};

// "TableToSelectFile", "QueryToSelectFile", "TableSetToSelectFileSet",
// "TableSetToSelectFile".
std::string SessionKindConvertType(TSessionKind kind);
// The convert type options that open a session file of the kind: its
// convert and source type, the destination type stored in the file ("Set"
// appended for all-tables sessions).
std::unique_ptr<TConvertTypeOptions> SessionOpenOptions(TSessionKind kind, const std::string& fileName);
// The kind's recent session files, newest first.
std::vector<std::string> RecentSessionFiles(TSessionKind kind);

}  // namespace rowspill
