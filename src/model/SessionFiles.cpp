/*
 * Runs the interactive save and load flow for sessions through process-wide pointers to the UI and
 * manager, which the interface installs. When those pointers are null, nothing is asked or saved.
 * The agent uses the mapper to move data between the wizard's controllers and the session's
 * options, and the manager to ask the user, show the dialog and make batch files. The four session
 * kinds map to convert-type strings, which are used to build open options and to find each kind's
 * recent files.
 */
#include "model/SessionFiles.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "model/ConvertGlobalStore.h"
#include "model/ConvertTypeOptions.h"
#include "model/RecentFileList.h"
#include "model/SessionObjectFactory.h"
#include "model/TaskSession.h"
#include "services/Log.h"
#include "services/Paths.h"

namespace rowspill {

namespace {

// A function-local static is set up on first use, so the pointer is valid before any other static
// code touches it.
TSessionUserInterface*& CurrentUi() {
  static TSessionUserInterface* ui = nullptr;
  return ui;
}

TSessionManager*& CurrentManager() {
  static TSessionManager* manager = nullptr;
  return manager;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Searching resumes after the inserted text, so a replacement that contains the search text is
  // not scanned again.
  for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
  return text;
}

}  // namespace

TSessionUserInterface* SessionUserInterface() { return CurrentUi(); }
void SetSessionUserInterface(TSessionUserInterface* ui) { CurrentUi() = ui; }

TSessionManager* TSessionManager::Instance() { return CurrentManager(); }
void TSessionManager::SetInstance(TSessionManager* manager) { CurrentManager() = manager; }

bool TSessionSaveDlg::ValidateFileName() {
  namespace fs = std::filesystem;
  Message.clear();
  std::string name = Trim(FileName);
  if (name.empty()) {
    Message = "Please choose/enter Sessoin file.";
    return false;
  }
  fs::path path(name);
  // A bare name with no folder has its spaces turned into underscores and goes into the product
  // folder under Documents. For example, "my sess" becomes ".../my_sess" before the extension is
  // added.
  if (path.filename().string() == name) {
    if (name.find(' ') != std::string::npos) name = Replaced(name, " ", "_");
    const std::string folder = GetDocumentsFolder() + ProductFolderName;
    ForceDirectories(folder);
    name = folder + "/" + name;
    path = fs::path(name);
  }
  // The default extension is added only when the name has none, so "report.v2" stays as it is.
  if (!path.has_extension()) name += "." + DefaultExt;
  FileName = name;
  std::error_code ec;
  // An existing file is accepted without any write test.
  if (fs::exists(name, ec)) return true;
  // An empty file proves the name can be written before anything is
  // saved; the save that follows keeps it as the ".bak" copy.
  std::ofstream probe(name, std::ios::binary);
  if (probe) probe << "\r\n";
  // The stream is checked after the write, so both open and write failures are reported, with the
  // system error text.
  if (!probe) {
    Message = "Can not create Session file \"" + name + "\": " + std::strerror(errno) +
              ", please select another file.";
    return false;
  }
  return true;
}

// Short-circuits, so the user is asked only about a session that is not blank and has changed.
bool TSessionSaver::NeedsSave() { return !session_.IsBlank() && session_.IsChanged() && AskSave(); }

bool TSessionSaver::AskSave() {
  TSessionUserInterface* ui = SessionUserInterface();
  // With no UI installed the answer is No, so nothing is saved.
  return ui && ui->Confirm("Save changed session now?\r\n" + session_.GetTitle());
}

void TSessionSaver::ShowSaveDialog() {
  TSessionUserInterface* ui = SessionUserInterface();
  if (!ui) return;
  TSessionSaveDlg dialog;
  dialog.FileName = session_.FileName;
  dialog.FileFilter = session_.FileFilter;
  dialog.DefaultExt = session_.DefaultExt;
  // Line breaks in the title become two spaces, keeping the description on one line.
  dialog.Description = "Save Session (" + Replaced(session_.GetTitle(), "\r\n", "  ") + ")";
  ui->ExecuteSaveDialog(dialog);
  if (dialog.Saved) session_.SaveToFile(dialog.FileName);
  // A batch file is requested only when the dialog ended with a save.
  MakeBatchFile = dialog.Saved && dialog.MakeBatchFile;
}

bool TSessionManager::NeedsSave(TTaskSession& session) { return TSessionSaver(session).NeedsSave(); }

bool TSessionManager::SaveSessionAs(TTaskSession& session) {
  TSessionSaver saver(session);
  saver.ShowSaveDialog();
  std::error_code ec;
  // Checks the file itself, not whether the dialog saved, so a session already on disk counts as
  // saved even if the dialog is cancelled.
  const bool exists = !session.FileName.empty() && std::filesystem::is_regular_file(session.FileName, ec);
  if (exists && saver.MakeBatchFile && batchMaker_) batchMaker_->ShowBatchDialogFor(session.FileName);
  return exists;
}

bool TConvertSessionFormMapper::Validate() {
  for (TSessionController* c : Controllers)
    if (!c->Validate()) return false;
  return true;
}

void TConvertSessionFormMapper::SaveSessionOptions() {
  for (TSessionController* c : Controllers) {
    try {
      c->SaveSessionOptions();
    } catch (const std::exception& e) {
      GlobalLog().Error("Class: " + c->ClassName() + ".SaveSessionOptions, " + e.what());
      // The caller sees only the generic message; the details are in the log. Controllers after
      // the failing one are skipped.
      throw EConvertError("Can not save session");
    }
  }
}

void TConvertSessionFormMapper::LoadSessionOptions() {
  for (TSessionController* c : Controllers) {
    try {
      c->LoadSessionOptions();
    } catch (const std::exception& e) {
      GlobalLog().Error("Class: " + c->ClassName() + ".LoadSessionOptions, " + e.what());
      throw EConvertError("Can not load session");
    }
  }
}

bool TConvertSessionSaveLoadAgent::SaveOnClose() {
  try {
    // Controllers copy the views into the session before it is judged changed, so unsaved edits in
    // the views count.
    mapper_.SaveSessionOptions();
    TSessionManager* manager = TSessionManager::Instance();
    if (!manager || !manager->NeedsSave(session_)) return true;
    // A failed validation returns false and keeps the wizard open.
    if (!mapper_.Validate()) return false;
    // The result is ignored, so the wizard closes whether or not the user saved.
    manager->SaveSessionAs(session_);
    return true;
  } catch (const std::exception& e) {
    // Closing must stay possible, but the user learns that the session was
    // not saved.
    GlobalLog().Error(std::string("Save session on close: ") + e.what());
    if (TSessionUserInterface* ui = SessionUserInterface()) ui->ShowError(e.what());
    return true;
  }
}

bool TConvertSessionSaveLoadAgent::SaveSession() {
  // Unlike SaveOnClose, validation comes before options are copied, so a refused page changes
  // nothing.
  if (!mapper_.Validate()) return false;
  mapper_.SaveSessionOptions();
  TSessionManager* manager = TSessionManager::Instance();
  return manager && manager->SaveSessionAs(session_);
}

void TConvertSessionSaveLoadAgent::LoadSession(const std::string& fileName) {
  // The file is loaded into the session before the controllers fill the views from it.
  session_.LoadFromFile(fileName);
  mapper_.LoadSessionOptions();
}

std::string SessionKindConvertType(TSessionKind kind) {
  switch (kind) {
    case TSessionKind::Table:
      return "TableToSelectFile";
    case TSessionKind::Query:
      return "QueryToSelectFile";
    case TSessionKind::AllTables:
      return "TableSetToSelectFileSet";
    case TSessionKind::SimilarTables:
      return "TableSetToSelectFile";
  }
  // Reached only by a value outside the four kinds, which yields an empty type.
  return std::string();
}

std::unique_ptr<TConvertTypeOptions> SessionOpenOptions(TSessionKind kind, const std::string& fileName) {
  auto options = std::make_unique<TConvertTypeOptions>();
  options->ConvertType = SessionKindConvertType(kind);
  // The source type is the text before the first "To", so "TableSetToSelectFileSet" gives
  // "TableSet".
  options->SourceType = options->ConvertType.substr(0, options->ConvertType.find("To"));
  options->DestType = TConvertTypeOptions::ReadLegacyDestFileType(fileName);
  // An all-tables destination type gains "Set" unless it already ends with it.
  if (kind == TSessionKind::AllTables && !options->DestType.ends_with("Set")) options->DestType += "Set";
  return options;
}

std::vector<std::string> RecentSessionFiles(TSessionKind kind) {
  TSessionObjectFactory* factory = UConvertGlobalStore::SessionObjectFactory;
  if (!factory) return {};
  const std::string key = factory->GetSessionFileSetting(SessionKindConvertType(kind)).RegistryKey;
  // An empty registry key gives no files rather than the product key's list.
  if (key.empty()) return {};
  return TRecentFileList(TRecentFileList::KeyPathOf(key)).Files();
}

}  // namespace rowspill
