// The pages of the export wizards. Every page is a top-level window with a
// step panel on the left, its controls in the middle and a button bar at
// the bottom; controls carry the object names the UI packages look up.
// Pages never run exec(): the wizard shows one page at a time and runs its
// own event loop (hiding a dialog that runs exec() would end it).
//
// Pages hold no option logic; the controllers bound to them do. Main
// thread only.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace rowspill {

class TWizardDlg : public QDialog {
  Q_OBJECT
 public:
  // `className` becomes the object name ("TOpenTableDlg").
  TWizardDlg(const QString& className, QWidget* parent = nullptr);
  // Waits for work under way (after interrupting it).
  ~TWizardDlg() override;

  std::function<void()> OnBack;
  std::function<void()> OnNext;
  // The page was closed (Cancel, Escape or the close box).
  std::function<void()> OnPageClose;

  // Replaces the step panel's entries (caption, comment) and selects one.
  void SetSteps(const std::vector<std::pair<std::string, std::string>>& steps, int selected);
  std::vector<std::pair<std::string, std::string>> Steps() const;
  int SelectedStep() const;

  QPushButton* BackButton() const { return back_; }
  QPushButton* NextButton() const { return next_; }
  QPushButton* CancelButton() const { return cancel_; }

  void reject() override;

  // Runs `work` on a thread of its own while the page shows `what` and
  // takes no input but Cancel; the window keeps painting meanwhile. Then,
  // back on this thread: `done`, or when `work` raised, `failed` with the
  // message (a message box when `failed` is empty). Closing the page
  // meanwhile calls `interrupt` (from this thread) and closes the page once
  // `work` has returned, calling neither. One piece of work at a time.
  void RunBusy(const QString& what, std::function<void()> work, std::function<void()> done,
               std::function<void()> interrupt = {}, std::function<void(const std::string&)> failed = {});
  bool Busy() const { return worker_.joinable(); }
  // Interrupts work under way and waits until it has returned, without
  // calling anything back.
  void WaitIdle();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Where a page puts its controls.
  QVBoxLayout* Body() const { return body_; }
  QHBoxLayout* ButtonBar() const { return buttons_; }

 private:
  void SetBusy(bool busy, const QString& what);
  void FinishBusy(const std::string& error);

  QListWidget* steps_;
  QWidget* bodyArea_;
  QLabel* busyText_;
  QVBoxLayout* body_;
  QHBoxLayout* buttons_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* cancel_;

  std::thread worker_;
  std::function<void()> busyDone_;
  std::function<void()> busyInterrupt_;
  std::function<void(const std::string&)> busyFailed_;
  bool closeWhenIdle_ = false;
  bool backWasEnabled_ = true;
  bool nextWasEnabled_ = true;
  QPointer<QWidget> focusBefore_;
};

// A sample grid with its note, shared by the source pages.
QTableWidget* AddSampleGrid(QVBoxLayout* layout, QWidget* parent);

class TOpenTableDlg : public TWizardDlg {
  Q_OBJECT
 public:
  explicit TOpenTableDlg(QWidget* parent = nullptr);
};

class TOpenQueryDlg : public TWizardDlg {
  Q_OBJECT
 public:
  explicit TOpenQueryDlg(QWidget* parent = nullptr);
};

class TSelectSourceDBSchemaDlg : public TWizardDlg {
  Q_OBJECT
 public:
  explicit TSelectSourceDBSchemaDlg(QWidget* parent = nullptr);
};

// A destination page: file (or folder) and encoding, the format's own
// controls (built by the format's view into FormatArea()), and the
// "Columns Map" grid.
class TSaveFileDlg : public TWizardDlg {
  Q_OBJECT
 public:
  // folder: one file per table (folder edit, "Map Columns For Similar
  // Files" and the "IsNumeric" column).
  TSaveFileDlg(const QString& className, bool folder, QWidget* parent = nullptr);
  QGroupBox* FormatArea() const { return formatArea_; }
  bool IsFolderPage() const { return folder_; }

 private:
  QGroupBox* formatArea_;
  bool folder_;
};

class TItemMapDlg : public TWizardDlg {
  Q_OBJECT
 public:
  explicit TItemMapDlg(QWidget* parent = nullptr);
};

class TSummaryDlg : public TWizardDlg {
  Q_OBJECT
 public:
  using TWizardDlg::TWizardDlg;
  // The "Summary" text.
  virtual void ShowSummary(const std::string& text) = 0;
};

class TSimpleSummaryDlg : public TSummaryDlg {
  Q_OBJECT
 public:
  explicit TSimpleSummaryDlg(QWidget* parent = nullptr);
  void ShowSummary(const std::string& text) override;

 private:
  QPlainTextEdit* summary_;
};

// The run page: progress, output lines and the run commands. `all` adds
// the second bar of the sets.
class TConvertDlg : public TWizardDlg {
  Q_OBJECT
 public:
  TConvertDlg(const QString& className, bool all, QWidget* parent = nullptr);

  std::function<void()> OnStop;
  std::function<void()> OnSaveSession;
  // May the page close? True when nobody answers.
  std::function<bool()> OnCloseQuery;
  std::function<void()> OnView;
  // Asked before any close: false keeps the page (a run under way).
  std::function<bool()> OnCloseWhileRunning;

  void SetRunning();
  void SetFinished();
  bool Running() const { return running_; }
  void AddOutputLine(const QString& line);

  QPushButton* StopButton() const { return stop_; }
  QPushButton* CloseButton() const { return close_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* ViewButton() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPushButton* stop_;
  QPushButton* close_;
  QPushButton* save_;
  QPushButton* view_;
  QPlainTextEdit* output_;
  bool running_ = false;
};

class TOutputDlg : public TConvertDlg {
  Q_OBJECT
 public:
  explicit TOutputDlg(QWidget* parent = nullptr) : TConvertDlg("TOutputDlg", false, parent) {}
};

class TOutputAllDlg : public TConvertDlg {
  Q_OBJECT
 public:
  explicit TOutputAllDlg(QWidget* parent = nullptr) : TConvertDlg("TOutputAllDlg", true, parent) {}
};

}  // namespace rowspill
