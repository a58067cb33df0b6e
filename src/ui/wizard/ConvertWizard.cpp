/*
 * Assembles and drives the convert wizard: a chain of page dialogs, the UI packages bound to them,
 * a session made by the global factory, and a configuration linking session models, controllers
 * and packages. NewWizard picks the shape subclass from the options and calls Build. Build adds
 * the pages, wires their callbacks, binds the packages, then creates the session and only after
 * that the configuration, which needs both. RunNew or OpenSession shows a page and spins a local
 * event loop until ClosePages quits it. Subclasses supply the source pages, step titles and Next
 * handling for one-to-one, many-to-one and many-to-many conversions.
 */
#include "ui/wizard/ConvertWizard.h"

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "model/ConvertGlobalStore.h"
#include "model/ItemSets.h"
#include "model/SessionObjectFactory.h"
#include "services/Log.h"
#include "ui/MainForm.h"
#include "ui/UiTools.h"
#include "writers/FileDestOptions.h"

namespace rowspill {
namespace {

// Any source type other than exactly "Query" gets the table controller. Either one is wrapped in a
// TShowDataSourceController.
std::unique_ptr<TSourceController> NewSourceController(const std::string& sourceType) {
  std::unique_ptr<TSourceController> origin;
  if (sourceType == "Query")
    origin = std::make_unique<TQuerySourceController>();
  else
    origin = std::make_unique<TTableSourceController>();
  return std::make_unique<TShowDataSourceController>(std::move(origin));
}

}  // namespace

// ---- view configuration ----

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session,
                                                                   TConvertUIPackage& package,
                                                                   const TFormatView& view)
    : session_(session) {
  // The agent is given mapper_ while the mapper is still empty; its controller list is filled once
  // every controller has been added below.
  agent_ = std::make_unique<TConvertSessionSaveLoadAgent>(session, mapper_);
  const TConvertTypeOptions& type = session.ConvertTypeOptions();
  const std::string destType = ItemDestType(type.DestType);

  // A single-item source controller is used only for one-to-one; every other shape gets the set
  // controller.
  if (type.Is1To1())
    SourceSet = Add(std::make_unique<T1ItemSourceSetController>(NewSourceController(type.SourceType)));
  else
    SourceSet = Add(std::make_unique<TNItemSourceSetController>());
  // A source change fans out through SourceChanged to the destination, item map, field map and
  // preview controllers.
  SourceSet->OnChange = [this](QObject*) { SourceChanged(); };
  if (type.IsNToN())
    DestSet = Add(std::make_unique<TNItemDestSetController>(view, destType));
  else
    DestSet = Add(std::make_unique<T1ItemDestSetController>(view, destType));
  DestSet->OnChange = [this](QObject*) { DestChanged(); };
  if (type.IsNToN())
    ItemMap = Add(std::make_unique<TNToNItemMapController>());
  else
    ItemMap = Add(std::make_unique<TNullItemMapController>());
  FieldMap = Add(std::make_unique<TFileColumnMapController>());
  // The lambda reads Preview only when it runs, so it can be installed before Preview is created
  // on the next line.
  FieldMap->OnChange = [this](QObject*) { Preview->FieldMapChanged(); };
  Preview = Add(std::make_unique<TNullPreviewController>());
  RowsSelect = Add(std::make_unique<TConvertRowsSelectController>());
  if (type.Is1To1())
    Execute = Add(std::make_unique<TConvertSessionExecuteController>());
  else
    Execute = Add(std::make_unique<TNItemConvertSessionExecuteController>(
        TConvertTypeOptions::GetItemsNoun(type.SourceType)));
  Misc = Add(std::make_unique<TConvertMiscController>());
  // Runs after the last Add, so it copies into the mapper's list whatever controllers_ holds at
  // that point.
  for (auto& c : controllers_) mapper_.Controllers.push_back(c.get());

  // Models and cross-links are set before any AttachUI call, so each controller already has its
  // model when it meets its controls.
  SourceSet->SetModel(&session.SourceSet());
  DestSet->SetModel(&session.DestSet());
  DestSet->SetSourceSet(&session.SourceSet());
  ItemMap->SetModel(&session.ItemMap());
  ItemMap->SourceSet = &session.SourceSet();
  // FieldMap keeps a plain source-options pointer, which SourceChanged refreshes whenever the
  // source set changes.
  FieldMap->Source = session.SourceSet().SourceOptions();
  FieldMap->SetDestination(session.DestSet().DestOptions());
  RowsSelect->SetModel(&session.RowsSelect());
  Execute->SetSession(session);
  Misc->SetModel(&session.Misc());

  SourceSet->AttachUI(package.SourceArea.get());
  DestSet->AttachUI(package.DestArea.get());
  ItemMap->AttachUI(package.ItemMap.get());
  FieldMap->AttachUI(package.FieldMap.get());
  Preview->AttachUI(package.Preview.get());
  RowsSelect->AttachUI(package.RowsSelect.get());
  Execute->AttachUI(package.Execute.get());
  Misc->AttachUI(package.Misc.get());
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

void TConvertSessionViewConfiguration::SourceChanged() {
  DestSet->SourceChanged();
  ItemMap->SourceChanged();
  FieldMap->Source = session_.SourceSet().SourceOptions();
  FieldMap->SourceChanged();
  Preview->SourceChanged();
}

// A destination change reaches only the item map and the field map; the source side and the
// preview are not told.
void TConvertSessionViewConfiguration::DestChanged() {
  ItemMap->DestChanged();
  FieldMap->DestChanged();
}

// ---- wizard ----

TConvertWizard::TConvertWizard(std::unique_ptr<TConvertTypeOptions> options) : options_(std::move(options)) {}

TConvertWizard::~TConvertWizard() {
  // Work a page runs in the background uses the session.
  for (auto& page : pages_) page->WaitIdle();
  // The run, its controllers and their controls go before the pages.
  configuration_.reset();
  session_.reset();
  // Clears the global only if it still points at these options, so options registered by a newer
  // wizard stay in place.
  if (UConvertGlobalStore::ConvertTypeOptions == options_.get()) UConvertGlobalStore::ConvertTypeOptions = nullptr;
}

// pages_ owns the pages. pageOrder_ keeps the same order as plain pointers; it drives the step
// list, Back navigation and closing.
TWizardDlg* TConvertWizard::AddPage(std::unique_ptr<TWizardDlg> page) {
  TWizardDlg* p = page.get();
  pages_.push_back(std::move(page));
  pageOrder_.push_back(p);
  return p;
}

void TConvertWizard::Build() {
  // The options are published globally before any page or package is built. The destructor clears
  // the global again.
  UConvertGlobalStore::ConvertTypeOptions = options_.get();
  view_ = FindFormatView(options_->DestType);
  // An unknown destination type throws out of Build and NewWizard; the launchers catch it and show
  // the message.
  if (!view_) throw EConvertError("Wrong Export File Type: " + options_->DestType);
  const std::string destType = ItemDestType(options_->DestType);

  AddSourcePages();
  auto dest = std::make_unique<TSaveFileDlg>(Q(options_->IsNToN() ? view_->SetPageClass : view_->PageClass),
                                             options_->IsNToN());
  view_->BuildControls(dest->FormatArea(), destType, options_->IsNToN());
  auto* fields = dest->findChild<QTableWidget*>("grdFields");
  // Only the single-destination page takes the view's numeric-column visibility and read-only
  // destination setting.
  if (!options_->IsNToN()) {
    fields->setColumnHidden(TFileColumnMapView::colIsNumeric, view_->HideIsNumeric);
    fields->setProperty("destReadOnly", view_->DestColumnReadOnly);
  }
  destPage_ = AddPage(std::move(dest));
  AddItemMapPage();
  // The summary and run pages are needed as their own types later for ShowSummary, SetRunning and
  // the run callbacks.
  summaryPage_ = static_cast<TSummaryDlg*>(AddPage(std::make_unique<TSimpleSummaryDlg>()));
  if (IsSet())
    runPage_ = static_cast<TConvertDlg*>(AddPage(std::make_unique<TOutputAllDlg>()));
  else
    runPage_ = static_cast<TConvertDlg*>(AddPage(std::make_unique<TOutputDlg>()));

  // Every page gets Back and close handling; Next is wired only on the pages below.
  for (TWizardDlg* page : pageOrder_) {
    page->OnBack = [this, page] { GoBack(page); };
    page->OnPageClose = [this, page] { ClosePages(page); };
  }
  sourcePage_->OnNext = [this] { SourceNext(); };
  destPage_->OnNext = [this] { DestNext(); };
  // itemMapPage_ is set only when a subclass's AddItemMapPage adds it. Its Next validates the map
  // before showing the summary.
  if (itemMapPage_)
    itemMapPage_->OnNext = [this] {
      if (!configuration_->ItemMap->Validate()) return;
      ShowSummary();
      ShowPage(summaryPage_, itemMapPage_);
    };
  summaryPage_->OnNext = [this] { StartRun(); };
  runPage_->OnStop = [this] { StopRun(); };
  runPage_->OnSaveSession = [this] { configuration_->Agent().SaveSession(); };
  runPage_->OnCloseQuery = [this] { return configuration_->Agent().SaveOnClose(); };
  runPage_->OnView = [this] { ViewOutput(); };
  runPage_->OnCloseWhileRunning = [this] {
    // Closing while the export runs stops it; the wizard closes once the
    // run has returned.
    closeAfterRun_ = true;
    StopRun();
    // The false result keeps the run page open until the run's completion callback closes it.
    return false;
  };

  // The package kinds mirror the controller choices made in the configuration for the same shape.
  package_ = std::make_unique<TConvertUIPackage>();
  if (IsSet()) {
    package_->SourceArea = std::make_unique<TSchemaChoiceUIPackage>();
  } else if (options_->SourceType == "Query") {
    package_->SourceArea = std::make_unique<TShowDataSourceUIPackage>(std::make_unique<TQuerySourceUIPackage>());
  } else {
    package_->SourceArea = std::make_unique<TShowDataSourceUIPackage>(std::make_unique<TTableSourceUIPackage>());
  }
  if (options_->IsNToN())
    package_->DestArea = std::make_unique<TFolderContainUIPackage>(view_->NewPackage());
  else
    package_->DestArea = std::make_unique<TFileDestUIPackage>(view_->NewPackage());
  if (options_->IsNToN())
    package_->ItemMap = std::make_unique<TItemMapUIPackage>();
  else
    package_->ItemMap = std::make_unique<TPartUIPackage>();
  package_->FieldMap = std::make_unique<TFieldMapUIPackage>();
  package_->Preview = std::make_unique<TPartUIPackage>();
  package_->RowsSelect = std::make_unique<TConvertRowsSelectUIPackage>();
  if (IsSet())
    package_->Execute = std::make_unique<TNItemConvertExecuteUIPackage>();
  else
    package_->Execute = std::make_unique<TConvertExecuteUIPackage>();
  package_->Misc = std::make_unique<TConvertMiscUIPackage>();
  // Binding needs every page to exist, so it comes after the pages are added.
  BindPackages();
  AfterPackageMade();

  TSessionObjectFactory* factory = UConvertGlobalStore::SessionObjectFactory;
  if (!factory) throw EConvertError("No session object factory");
  // The session is built from a completed copy of the options; options_ itself stays with the
  // wizard.
  session_ = factory->NewConvertSession(TConvertTypeOptions::CompletedCopy(*options_));
  AfterSessionMade();
  // Made last, since it needs the session, the packages and the view.
  configuration_ = std::make_unique<TConvertSessionViewConfiguration>(*session_, *package_, *view_);

  titles_.clear();
  FillTitles();
  // A page beyond the end of the titles list gets an empty window title. With four titles and four
  // pages, each page gets its own title.
  for (size_t i = 0; i < pageOrder_.size(); ++i) {
    pageOrder_[i]->SetSteps(titles_, static_cast<int>(i));
    pageOrder_[i]->setWindowTitle(i < titles_.size() ? Q(titles_[i].first) : QString());
  }
}

void TConvertWizard::BindPackages() {
  package_->SourceArea->Bind(sourcePage_);
  package_->DestArea->Bind(destPage_);
  package_->FieldMap->Bind(destPage_);
  if (itemMapPage_) package_->ItemMap->Bind(itemMapPage_);
  package_->RowsSelect->Bind(summaryPage_);
  package_->Misc->Bind(summaryPage_);
  // In the many-to-many shape the preview package is never bound to a page.
  if (!options_->IsNToN()) package_->Preview->Bind(summaryPage_);
  package_->Execute->Bind(runPage_);
}

void TConvertWizard::RunNew() {
  if (pageOrder_.empty()) return;
  closed_ = false;
  pageOrder_.front()->show();
  pageOrder_.front()->raise();
  pageOrder_.front()->activateWindow();
  // If showing the first page already closed the wizard, nothing would quit the loop, so the exec
  // is skipped.
  if (!closed_) loop_.exec();
}

void TConvertWizard::OpenSession(const std::string& fileName) {
  GlobalLog().Debug("Load session file: " + fileName);
  closed_ = false;
  summaryPage_->show();
  summaryPage_->raise();
  // Loading reads the source's sample: the summary page waits for it while
  // the window keeps painting; the controls are filled afterwards.
  TSourceOptions* source = session_->SourceSet().SourceOptions();
  // The second callback fills the controls and shows the summary; an exception there shows the
  // error and closes every page. The third interrupts the source's reader. The fourth reports an
  // error string and closes the wizard.
  summaryPage_->RunBusy(
      "Opening the session...", [this, fileName] { session_->LoadFromFile(fileName); },
      [this] {
        try {
          configuration_->Mapper().LoadSessionOptions();
        } catch (const std::exception& e) {
          ErrorMessage(summaryPage_, Q(e.what()));
          ClosePages(nullptr);
          return;
        }
        ShowOpenedSession();
      },
      [source] {
        if (source && source->RawReader()) source->RawReader()->Interrupt();
      },
      [this](const std::string& error) {
        ErrorMessage(summaryPage_, Q(error));
        ClosePages(nullptr);
      });
  if (!closed_) loop_.exec();
}

void TConvertWizard::ShowOpenedSession() { ShowSummary(); }

// True as soon as any page reports it is busy.
bool TConvertWizard::Busy() const {
  for (TWizardDlg* p : pageOrder_)
    if (p->Busy()) return true;
  return false;
}

// Returns the first visible page in step order, or null if none is shown.
TWizardDlg* TConvertWizard::VisiblePage() const {
  for (TWizardDlg* p : pageOrder_)
    if (p->isVisible()) return p;
  return nullptr;
}

// False before Build has made the configuration.
bool TConvertWizard::Running() const { return configuration_ && configuration_->Execute->Running(); }

// The target is shown before the current page is hidden, so a wizard window stays up; nothing is
// hidden when both are the same page.
void TConvertWizard::ShowPage(TWizardDlg* target, TWizardDlg* current) {
  target->show();
  target->raise();
  target->activateWindow();
  if (current && current != target) current->hide();
}

// The search starts at 1 because the first page has nothing before it. A page not in the list does
// nothing.
void TConvertWizard::GoBack(TWizardDlg* page) {
  for (size_t i = 1; i < pageOrder_.size(); ++i)
    if (pageOrder_[i] == page) {
      // The item map page is only reached from the destination page of
      // the many-to-many wizard, so going back from the run page always
      // lands on the summary.
      ShowPage(pageOrder_[i - 1], page);
      return;
    }
}

// Closing a page can call OnPageClose again; closing_ makes those nested calls return early. When
// it finishes, closed_ is set and the local loop stops.
void TConvertWizard::ClosePages(TWizardDlg* page) {
  if (closing_) return;
  closing_ = true;
  if (configuration_) configuration_->DestSet->PageClosed();
  for (TWizardDlg* p : pageOrder_)
    if (p != page && p->isVisible()) p->close();
  closing_ = false;
  closed_ = true;
  loop_.quit();
}

void TConvertWizard::ShowSummary() { summaryPage_->ShowSummary(session_->Describe()); }

// The destination and the field map must both validate before the field map is saved and the
// summary shown.
void TConvertWizard::DestNext() {
  if (!configuration_->DestSet->Validate() || !configuration_->FieldMap->Validate()) return;
  configuration_->FieldMap->SaveAndNotify();
  ShowSummary();
  ShowPage(summaryPage_, destPage_);
}

// If saving the options fails, the run page is marked finished without starting a run.
void TConvertWizard::StartRun() {
  ShowPage(runPage_, summaryPage_);
  try {
    configuration_->Mapper().SaveSessionOptions();
  } catch (const std::exception& e) {
    ErrorMessage(runPage_, Q(e.what()));
    runPage_->SetFinished();
    return;
  }
  runPage_->SetRunning();
  // The QPointer lets the completion callback do nothing if the run page has already been
  // destroyed.
  QPointer<TConvertDlg> page(runPage_);
  configuration_->Execute->ExecuteSession([this, page] {
    if (!page) return;
    runPage_->SetFinished();
    configuration_->ItemMap->AfterRun();
    // Set by OnCloseWhileRunning. It is cleared before closing, so a later run does not close the
    // page again.
    if (closeAfterRun_) {
      closeAfterRun_ = false;
      runPage_->close();
    }
  });
}

void TConvertWizard::StopRun() {
  configuration_->Execute->Stop();
  QApplication::setApplicationDisplayName("RowspillConvert Stop");
}

void TConvertWizard::ViewOutput() { configuration_->DestSet->ViewOutput(); }

// ---- shapes ----

void T1To1Wizard::AddSourcePages() {
  // Any source type other than exactly "Query" gets the table dialog. Back is hidden because this
  // is the first page.
  if (options_->SourceType == "Query")
    sourcePage_ = AddPage(std::make_unique<TOpenQueryDlg>());
  else
    sourcePage_ = AddPage(std::make_unique<TOpenTableDlg>());
  sourcePage_->BackButton()->hide();
}

void T1To1Wizard::FillTitles() {
  titles_ = {{"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
}

void T1To1Wizard::SourceNext() {
  TSourceSetController& source = *configuration_->SourceSet;
  if (!source.Validate()) return;
  // A query typed but never shown is read now, so the column map is not
  // left empty.
  auto next = [this] { ShowPage(destPage_, sourcePage_); };
  // Only the single-item controller can delay Next through BeforeNext; any other controller moves
  // on at once.
  if (auto* set = dynamic_cast<T1ItemSourceSetController*>(&source))
    set->BeforeNext(next);
  else
    next();
}

void TNTo1Wizard::AddSourcePages() { sourcePage_ = AddPage(std::make_unique<TSelectSourceDBSchemaDlg>()); }

void TNTo1Wizard::FillTitles() {
  titles_ = {{"Open Source", "Open Source Set"}, {"Target", "Set Target"}, {"Summary", "Summary"},
             {"Convert", "Convert Data"}};
}

void TNTo1Wizard::AfterSessionMade() {
  // Marks the one destination as a member of a set. Nothing happens if the session has no
  // destination options.
  if (TDestOptions* dest = session_->DestSet().DestOptions()) dest->IsSetMember = true;
}

void TNTo1Wizard::SourceNext() {
  auto& source = static_cast<TNItemSourceSetController&>(*configuration_->SourceSet);
  // The schema choice is saved before validation, so Validate sees what is on the page.
  source.ChoiceController().SaveAndNotify();
  if (!source.Validate()) return;
  // The first item's sample feeds the column map; it is read while the
  // page waits.
  TSourceSetOptions& set = session_->SourceSet();
  TSourceOptions* first = set.SourceOptions();
  // The captured references to set and source rely on the session and the configuration living
  // until the callbacks run.
  sourcePage_->RunBusy(
      "Reading the sample rows...", [&set] { set.ConfigOne(0); },
      [this, &source] {
        source.SaveAndNotify();
        ShowPage(destPage_, sourcePage_);
      },
      [first] {
        if (first && first->RawReader()) first->RawReader()->Interrupt();
      });
}

void TNToNWizard::AddItemMapPage() { itemMapPage_ = AddPage(std::make_unique<TItemMapDlg>()); }

void TNToNWizard::FillTitles() {
  titles_ = {{"Open Source", "Open Source Set"}, {"Target", "Set Target Set"}, {"Map", "Map Items"},
             {"Summary", "Summary"}, {"Convert", "Convert Data"}};
}

void TNToNWizard::AfterPackageMade() { runPage_->ViewButton()->setText("View Last"); }

// In the many-to-many wizard, Next goes to the item map page. The summary is built only after the
// map has validated.
void TNToNWizard::DestNext() {
  if (!configuration_->DestSet->Validate() || !configuration_->FieldMap->Validate()) return;
  configuration_->FieldMap->SaveAndNotify();
  ShowPage(itemMapPage_, destPage_);
}

std::unique_ptr<TConvertWizard> NewWizard(std::unique_ptr<TConvertTypeOptions> options) {
  std::unique_ptr<TConvertWizard> wizard;
  // Many-to-many is tested first; anything that is neither many-to-many nor many-to-one becomes
  // one-to-one.
  if (options->IsNToN())
    wizard = std::make_unique<TNToNWizard>(std::move(options));
  else if (options->IsNTo1())
    wizard = std::make_unique<TNTo1Wizard>(std::move(options));
  else
    wizard = std::make_unique<T1To1Wizard>(std::move(options));
  wizard->Build();
  return wizard;
}

std::unique_ptr<TConvertWizard> NewQueryExportWizard(std::unique_ptr<TConvertTypeOptions> options,
                                                     const std::string& sql) {
  std::unique_ptr<TConvertWizard> wizard = NewWizard(std::move(options));
  // Typed into the page's editor as the user would, so the page's own
  // rules (sample, column map) take it from there.
  if (auto* editor = wizard->Pages().front()->findChild<QPlainTextEdit*>("edtSql"))
    editor->setPlainText(Q(sql).replace("\r\n", "\n"));
  return wizard;
}

// RunNew and OpenSession block in the wizard's loop, so each wizard lives until its pages close
// and is destroyed when its lambda returns. Errors from building or opening are shown over the
// owner.
void InstallWizardLauncher() {
  SetQueryExportLauncher([](QWidget* owner, std::unique_ptr<TConvertTypeOptions> options, const std::string& sql) {
    try {
      NewQueryExportWizard(std::move(options), sql)->RunNew();
    } catch (const std::exception& e) {
      ErrorMessage(owner, Q(e.what()));
    }
  });
  SetWizardLauncher([](QWidget* owner, std::unique_ptr<TConvertTypeOptions> options, const std::string& file) {
    try {
      std::unique_ptr<TConvertWizard> wizard = NewWizard(std::move(options));
      if (file.empty())
        wizard->RunNew();
      else
        wizard->OpenSession(file);
    } catch (const std::exception& e) {
      ErrorMessage(owner, Q(e.what()));
    }
  });
}

}  // namespace rowspill
