// The export wizards: a chain of pages that edit one convert session and
// then run it. The view configuration makes the top-level controllers of
// the session, binds them to the session's options and to the pages, and
// wires how a change in one part updates the others.
//
// A wizard runs its own event loop while a page is shown (RunNew,
// OpenSession) and returns when the pages have closed. Ownership: the
// wizard owns its options, session, package, view configuration and pages;
// destroying it waits for a run under way (which it first asks to stop).
// Main thread only.
#pragma once

#include <QEventLoop>
#include <QPointer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/ConvertSession.h"
#include "model/SessionFiles.h"
#include "ui/formats/FormatViews.h"
#include "ui/wizard/DestControllers.h"
#include "ui/wizard/ExecuteController.h"
#include "ui/wizard/MapControllers.h"
#include "ui/wizard/SourceControllers.h"
#include "ui/wizard/SummaryControllers.h"
#include "ui/wizard/WizardPages.h"

namespace rowspill {

class TConvertSessionViewConfiguration {
 public:
  TConvertSessionViewConfiguration(TConvertSession& session, TConvertUIPackage& package, const TFormatView& view);
  ~TConvertSessionViewConfiguration();

  TConvertSessionFormMapper& Mapper() { return mapper_; }
  TConvertSessionSaveLoadAgent& Agent() { return *agent_; }

  TSourceSetController* SourceSet = nullptr;
  TDestSetController* DestSet = nullptr;
  TItemMapController* ItemMap = nullptr;
  TFieldMapController* FieldMap = nullptr;
  TPreviewController* Preview = nullptr;
  TConvertRowsSelectController* RowsSelect = nullptr;
  TConvertSessionExecuteController* Execute = nullptr;
  TConvertMiscController* Misc = nullptr;

 private:
  template <typename T>
  T* Add(std::unique_ptr<T> c) {
    T* p = c.get();
    controllers_.push_back(std::move(c));
    return p;
  }
  void SourceChanged();
  void DestChanged();

  TConvertSession& session_;
  TConvertSessionFormMapper mapper_;
  std::unique_ptr<TConvertSessionSaveLoadAgent> agent_;
  std::vector<std::unique_ptr<TDataConvertController>> controllers_;
};

class TConvertWizard {
 public:
  virtual ~TConvertWizard();
  TConvertWizard(const TConvertWizard&) = delete;
  TConvertWizard& operator=(const TConvertWizard&) = delete;

  // Builds pages, package, session and controllers (see the subclasses for
  // the shapes). Raises for a destination type without a view.
  void Build();
  // Shows the first page; returns when the wizard has closed.
  void RunNew();
  // Shows the summary page while the session file is loaded into the
  // session (in the background) and every controller; returns when the
  // wizard has closed. A file that does not load is reported and closes
  // the wizard.
  void OpenSession(const std::string& fileName);

  // Navigation and run commands (the pages' buttons call these).
  void ShowPage(TWizardDlg* target, TWizardDlg* current);
  void GoBack(TWizardDlg* page);
  void ClosePages(TWizardDlg* page);
  void StartRun();
  void StopRun();
  void ViewOutput();

  TConvertSession& Session() const { return *session_; }
  TConvertUIPackage& Package() const { return *package_; }
  TConvertSessionViewConfiguration& Configuration() const { return *configuration_; }
  const std::vector<std::pair<std::string, std::string>>& Titles() const { return titles_; }
  const std::vector<TWizardDlg*>& Pages() const { return pageOrder_; }
  TWizardDlg* DestPage() const { return destPage_; }
  TSummaryDlg* SummaryPage() const { return summaryPage_; }
  TConvertDlg* RunPage() const { return runPage_; }
  TWizardDlg* VisiblePage() const;
  bool Closed() const { return closed_; }
  bool Running() const;
  // A page is waiting for work in the background (a sample, a session).
  bool Busy() const;

 protected:
  explicit TConvertWizard(std::unique_ptr<TConvertTypeOptions> options);

  virtual void AddSourcePages() = 0;
  virtual void AddItemMapPage() {}
  virtual void FillTitles() = 0;
  virtual void BindPackages();
  virtual void AfterSessionMade() {}
  virtual void AfterPackageMade() {}
  virtual void DestNext();
  virtual void ShowOpenedSession();
  virtual void SourceNext() = 0;

  TWizardDlg* AddPage(std::unique_ptr<TWizardDlg> page);
  void ShowSummary();
  bool IsSet() const { return options_->IsNTo1() || options_->IsNToN(); }

  std::unique_ptr<TConvertTypeOptions> options_;
  const TFormatView* view_ = nullptr;
  std::unique_ptr<TConvertSession> session_;
  std::unique_ptr<TConvertUIPackage> package_;
  std::unique_ptr<TConvertSessionViewConfiguration> configuration_;
  std::vector<std::pair<std::string, std::string>> titles_;
  std::vector<std::unique_ptr<TWizardDlg>> pages_;
  std::vector<TWizardDlg*> pageOrder_;
  TWizardDlg* sourcePage_ = nullptr;
  TWizardDlg* destPage_ = nullptr;
  TWizardDlg* itemMapPage_ = nullptr;
  TSummaryDlg* summaryPage_ = nullptr;
  TConvertDlg* runPage_ = nullptr;
  bool closing_ = false;
  bool closed_ = false;
  bool closeAfterRun_ = false;
  QEventLoop loop_;
};

class T1To1Wizard : public TConvertWizard {
 public:
  explicit T1To1Wizard(std::unique_ptr<TConvertTypeOptions> options) : TConvertWizard(std::move(options)) {}

 protected:
  void AddSourcePages() override;
  void FillTitles() override;
  void SourceNext() override;
};

class TNTo1Wizard : public TConvertWizard {
 public:
  explicit TNTo1Wizard(std::unique_ptr<TConvertTypeOptions> options) : TConvertWizard(std::move(options)) {}

 protected:
  void AddSourcePages() override;
  void FillTitles() override;
  void AfterSessionMade() override;
  void SourceNext() override;
};

class TNToNWizard : public TNTo1Wizard {
 public:
  explicit TNToNWizard(std::unique_ptr<TConvertTypeOptions> options) : TNTo1Wizard(std::move(options)) {}

 protected:
  void AddItemMapPage() override;
  void FillTitles() override;
  void AfterSessionMade() override {}
  void AfterPackageMade() override;
  void DestNext() override;
};

// The wizard of the options' shape, built.
std::unique_ptr<TConvertWizard> NewWizard(std::unique_ptr<TConvertTypeOptions> options);
// A query export wizard whose query page starts with `sql` (the text of a
// query window).
std::unique_ptr<TConvertWizard> NewQueryExportWizard(std::unique_ptr<TConvertTypeOptions> options,
                                                     const std::string& sql);

// Makes the main window's export and session commands run the wizards.
void InstallWizardLauncher();

}  // namespace rowspill
