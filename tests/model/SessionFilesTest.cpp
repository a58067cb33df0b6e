/*
 * Drives the session save flow through a scripted user interface. It covers the save dialog's name
 * completion and writability check, when an open session is offered for saving, Save As with and
 * without a batch file, closing through view controllers, and which open options each session kind
 * and stored destination produce. The fixture installs the interface and a session manager
 * globally in SetUp and removes both in TearDown, so each TEST_F sees only its own answers. SaveAs
 * must be called before the manager shows the dialog, because the dialog only runs the stored
 * script.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "TestDoubles.h"
#include "base/Errors.h"
#include "model/SessionFiles.h"
#include "services/Paths.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace rowspill::test {
namespace {

namespace fs = std::filesystem;

// Answers the flow's questions as a script says and records what was shown.
class ScriptedUi : public TSessionUserInterface {
 public:
  // Answer: returned for every Confirm. Questions keeps each text asked, so tests can count the
  // questions as well as read them.
  bool Answer = true;
  std::vector<std::string> Questions;
  std::vector<std::string> Errors;
  std::vector<std::string> DialogDescriptions;
  // Plays the user at the "Save Session" dialog; null cancels.
  std::function<void(TSessionSaveDlg&)> AtSaveDialog;

  bool Confirm(const std::string& text) override {
    Questions.push_back(text);
    return Answer;
  }
  // Records the dialog's description before the script fills the dialog in.
  void ExecuteSaveDialog(TSessionSaveDlg& dialog) override {
    DialogDescriptions.push_back(dialog.Description);
    if (AtSaveDialog) AtSaveDialog(dialog);
  }
  void ShowError(const std::string& message) override { Errors.push_back(message); }
};

// Installs the scripted interface and a session manager for one test.
class SessionFlow : public ::testing::Test {
 protected:
  // Batches: records each file the manager offers a batch file for, and always accepts.
  struct Batches : TSessionBatchMaker {
    std::vector<std::string> Asked;
    bool ShowBatchDialogFor(const std::string& name) override {
      Asked.push_back(name);
      return true;
    }
  };
  // Both installs are global, so SetUp and TearDown must pair, or a later test would reach this
  // test's interface.
  void SetUp() override {
    SetSessionUserInterface(&ui_);
    TSessionManager::SetInstance(&manager_);
  }
  void TearDown() override {
    SetSessionUserInterface(nullptr);
    TSessionManager::SetInstance(nullptr);
  }
  // A table-to-file session whose destination type is Txt rather than the convert type's
  // SelectFile.
  std::unique_ptr<TConvertSession> NewSession() {
    auto options = TConvertTypeOptions::FromConvertType("TableToSelectFile");
    options->DestType = "Txt";
    return factory_.NewConvertSession(std::move(options));
  }
  // The user types `name` and presses OK (or Save & Make Batch File).
  void SaveAs(const std::string& name, bool batch = false) {
    // Captures name and batch by value, because the script runs later, inside the manager's call.
    ui_.AtSaveDialog = [name, batch](TSessionSaveDlg& d) {
      d.FileName = name;
      // ValidateFileName completes the name and creates the file, so it must succeed before Saved
      // is set.
      ASSERT_TRUE(d.ValidateFileName()) << d.Message;
      d.Saved = true;
      d.MakeBatchFile = batch;
    };
  }

  TempDir dir_;
  TTestFactory factory_;
  ScriptedUi ui_;
  Batches batches_;
  // manager_ is declared after batches_, so the pointer it takes refers to a member that is
  // already built.
  TSessionManager manager_{&batches_};
};

// A bare name goes to the documents folder with outer blanks trimmed, inner blanks turned into
// underscores and ".uld" added. A path without an extension gets ".uld", and one with an extension
// keeps it.
TEST(SessionSaveDialog, CompletesAndProvesTheFileName) {
  TempDir dir;
  const std::string docs = GetDocumentsFolder() + "Rowspill/";
  struct Case {
    std::string typed;
    std::string completed;
  };
  const Case cases[] = {
      {"my export", docs + "my_export.uld"},
      {"  plain  ", docs + "plain.uld"},
      {dir.File("x"), dir.File("x.uld")},
      {dir.File("x.txt"), dir.File("x.txt")},
      {dir.File("with blank/y"), ""},  // folder missing: refused below
  };
  // The folder is made before the loop, so the last case is accepted and completes to "with
  // blank/y.uld".
  fs::create_directories(dir.File("with blank"));
  for (const Case& c : cases) {
    TSessionSaveDlg d;
    d.DefaultExt = "uld";
    d.FileName = c.typed;
    ASSERT_TRUE(d.ValidateFileName()) << c.typed << ": " << d.Message;
    // An empty completed field stands for this path, which needs the temporary folder.
    const std::string want = c.completed.empty() ? dir.File("with blank/y.uld") : c.completed;
    EXPECT_EQ(d.FileName, want);
    // The empty file proves the name is writable; the save keeps it as ".bak".
    EXPECT_EQ(ReadFileBytes(want), "\r\n");
  }
}

// A name of only blanks is refused with a prompt. A name in a missing folder is refused with the
// system's error text inside the message.
TEST(SessionSaveDialog, RefusesEmptyAndUnwritableNames) {
  TempDir dir;
  TSessionSaveDlg d;
  d.DefaultExt = "uld";
  d.FileName = "   ";
  EXPECT_FALSE(d.ValidateFileName());
  EXPECT_EQ(d.Message, "Please choose/enter Sessoin file.");

  d.FileName = dir.File("no such folder/s.uld");
  EXPECT_FALSE(d.ValidateFileName());
  EXPECT_EQ(d.Message, "Can not create Session file \"" + dir.File("no such folder/s.uld") +
                           "\": No such file or directory, please select another file.");
}

// A new session with no items is not offered for saving, and nothing is asked.
TEST_F(SessionFlow, NewSessionWithoutItemsIsNeverOffered) {
  auto s = NewSession();
  static_cast<TTestSourceSet&>(s->SourceSet()).Tables.clear();
  EXPECT_FALSE(manager_.NeedsSave(*s));
  EXPECT_TRUE(ui_.Questions.empty());
}

TEST_F(SessionFlow, UnchangedLoadedSessionAsksNothingChangedOneAsksWithItsName) {
  auto s = NewSession();
  s->SaveToFile(dir_.File("a.uld"));
  auto loaded = factory_.NewSession(dir_.File("a.uld"));
  EXPECT_FALSE(manager_.NeedsSave(*loaded));
  EXPECT_TRUE(ui_.Questions.empty());

  // After a change the user is asked on every call. A "no" makes NeedsSave false and a "yes" makes
  // it true. The question gives the file name on a second line.
  loaded->Misc().ErrorsToAllow = 3;
  ui_.Answer = false;
  EXPECT_FALSE(manager_.NeedsSave(*loaded));
  ui_.Answer = true;
  EXPECT_TRUE(manager_.NeedsSave(*loaded));
  ASSERT_EQ(ui_.Questions.size(), 2u);
  EXPECT_EQ(ui_.Questions[0], "Save changed session now?\r\n" + dir_.File("a.uld"));
}

// Without ".uld" the name is completed. Validation leaves an empty file, which the save keeps as
// ".bak". No batch file is asked for unless the dialog says so.
TEST_F(SessionFlow, SaveAsWritesTheFileAndMakesABatchFileOnlyWhenAsked) {
  auto s = NewSession();
  SaveAs(dir_.File("first"));
  EXPECT_TRUE(manager_.SaveSessionAs(*s));
  EXPECT_EQ(s->FileName, dir_.File("first.uld"));
  EXPECT_NE(ReadFileBytes(dir_.File("first.uld")).find("[Unload]"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir_.File("first.uld.bak")), "\r\n");
  EXPECT_TRUE(batches_.Asked.empty());
  // The title's line break becomes two blanks in the dialog's description.
  ASSERT_EQ(ui_.DialogDescriptions.size(), 1u);
  EXPECT_EQ(ui_.DialogDescriptions[0], "Save Session (From : DB: memory, Table: T1  To : File: out.txt)");

  auto t = NewSession();
  // A name that already ends in ".uld" is kept, and the batch maker is asked with the full name.
  SaveAs(dir_.File("second.uld"), /*batch=*/true);
  EXPECT_TRUE(manager_.SaveSessionAs(*t));
  EXPECT_EQ(batches_.Asked, std::vector<std::string>{dir_.File("second.uld")});

  auto u = NewSession();
  // With no script, Saved stays unset, so SaveSessionAs returns false and no batch is asked for.
  ui_.AtSaveDialog = nullptr;  // Cancel
  EXPECT_FALSE(manager_.SaveSessionAs(*u));
  EXPECT_EQ(batches_.Asked.size(), 1u);
}

// FakeController: counts its calls, and can fail validation or throw while saving, so tests can
// steer the agent.
struct FakeController : TSessionController {
  std::string Name = "TFakeController";
  bool Valid = true;
  bool FailSave = false;
  int Saved = 0, Loaded = 0, Validated = 0;
  std::string ClassName() const override { return Name; }
  bool Validate() override {
    ++Validated;
    return Valid;
  }
  void SaveSessionOptions() override {
    if (FailSave) throw EConvertError("bad value");
    ++Saved;
  }
  void LoadSessionOptions() override { ++Loaded; }
};

TEST_F(SessionFlow, CloseSavesViewsAsksAndStaysOpenOnlyWhenValidationFails) {
  auto s = NewSession();
  FakeController a, b;
  TConvertSessionFormMapper mapper;
  mapper.Controllers = {&a, &b};
  TConvertSessionSaveLoadAgent agent(*s, mapper);

  // A failing validation still lets both views save and the question be asked. Only the close
  // itself is refused.
  b.Valid = false;
  EXPECT_FALSE(agent.SaveOnClose());  // asked, then the page stays open
  EXPECT_EQ(a.Saved, 1);
  EXPECT_EQ(b.Saved, 1);
  EXPECT_EQ(ui_.Questions.size(), 1u);

  b.Valid = true;
  SaveAs(dir_.File("closing.uld"));
  EXPECT_TRUE(agent.SaveOnClose());
  EXPECT_TRUE(fs::exists(dir_.File("closing.uld")));

  // Loading hands the file to each controller. The session then matches its file, so the next
  // close asks nothing.
  agent.LoadSession(dir_.File("closing.uld"));
  EXPECT_EQ(a.Loaded, 1);
  EXPECT_EQ(b.Loaded, 1);
  EXPECT_TRUE(agent.SaveOnClose());  // unchanged: no further question
  EXPECT_EQ(ui_.Questions.size(), 2u);
}

// A throw from a controller during close is caught. A short message is shown, the class, method
// and error text are logged, and SaveOnClose still returns true.
TEST_F(SessionFlow, AnErrorWhileClosingIsShownAndTheWizardStillCloses) {
  auto s = NewSession();
  FakeController a;
  a.FailSave = true;
  TConvertSessionFormMapper mapper;
  mapper.Controllers = {&a};
  TConvertSessionSaveLoadAgent agent(*s, mapper);
  LogCapture log;
  EXPECT_TRUE(agent.SaveOnClose());
  EXPECT_EQ(ui_.Errors, std::vector<std::string>{"Can not save session"});
  EXPECT_TRUE(log.Has("[error]", "Class: TFakeController.SaveSessionOptions, bad value"));
  // The run page's own save button reports the same error to its caller.
  EXPECT_THROW(agent.SaveSession(), EConvertError);
}

// All-tables files open with set destinations, with Excel becoming ExcelSet and JsonSet kept. A
// query file's SelectFile with FileType csv becomes Txt. The similar-tables and table kinds keep
// Excel.
TEST(SessionKinds, OpenOptionsFollowTheKindAndTheStoredFormat) {
  TempDir dir;
  WriteFileBytes(dir.File("a.ula"), "[Unload]\r\nDestType=Excel\r\n");
  WriteFileBytes(dir.File("b.ula"), "[Unload]\r\nDestType=JsonSet\r\n");
  WriteFileBytes(dir.File("c.ulq"), "[Unload]\r\nDestType=SelectFile\r\nFileType=csv\r\n");
  struct Case {
    TSessionKind kind;
    std::string file, convertType, sourceType, destType;
  };
  const Case cases[] = {
      {TSessionKind::AllTables, "a.ula", "TableSetToSelectFileSet", "TableSet", "ExcelSet"},
      {TSessionKind::AllTables, "b.ula", "TableSetToSelectFileSet", "TableSet", "JsonSet"},
      {TSessionKind::Query, "c.ulq", "QueryToSelectFile", "Query", "Txt"},
      {TSessionKind::SimilarTables, "a.ula", "TableSetToSelectFile", "TableSet", "Excel"},
      {TSessionKind::Table, "a.ula", "TableToSelectFile", "Table", "Excel"},
  };
  for (const Case& c : cases) {
    auto o = SessionOpenOptions(c.kind, dir.File(c.file));
    EXPECT_EQ(o->ConvertType, c.convertType);
    EXPECT_EQ(o->SourceType, c.sourceType);
    EXPECT_EQ(o->DestType, c.destType) << c.file;
  }
}

}  // namespace
}  // namespace rowspill::test
