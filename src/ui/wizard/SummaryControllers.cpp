/*
 * Two controllers copy the summary page's settings between its controls and the options model. The
 * rows controller's view hides the count and skip boxes unless a later entry of the rows list is
 * chosen. The misc controller works on its package directly: it proposes a dated log file, checks
 * each name the log edit receives, and clears the edit when that file cannot be opened.
 */
#include "ui/wizard/SummaryControllers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "base/StrUtils.h"
#include "model/ConvertMiscOptions.h"
#include "model/ConvertRowsSelectOptions.h"
#include "services/Paths.h"
#include "ui/FileNameEdit.h"
#include "ui/UiTools.h"

namespace rowspill {

TConvertRowsSelectView::TConvertRowsSelectView(TConvertRowsSelectUIPackage& package) : Package(package) {
  // Starts on "All" with the part controls hidden, the same state index 0 gives in the handler
  // below.
  Package.cbbConvertRows->setCurrentText("All");
  ShowPart(false);
  RegisterEvent(Package.cbbConvertRows, "OnChange", &QComboBox::currentIndexChanged, [this] {
    // Any index above 0 shows the part controls; the summary page lists "All" then "Part", so only
    // "Part" does.
    ShowPart(Package.cbbConvertRows->currentIndex() > 0);
    Changed(Package.cbbConvertRows);
  });
  RegisterEvent(Package.edtConvertRows, "OnChange", &QSpinBox::valueChanged);
  RegisterEvent(Package.edtSkipRows, "OnChange", &QSpinBox::valueChanged);
}

void TConvertRowsSelectView::ShowPart(bool part) {
  Package.edtConvertRows->setVisible(part);
  Package.edtSkipRows->setVisible(part);
  Package.lblSkipRows->setVisible(part);
}

TConvertRowsSelectOptions& TConvertRowsSelectController::Options() const {
  return dynamic_cast<TConvertRowsSelectOptions&>(*Model);
}

void TConvertRowsSelectController::CreateView() {
  View = std::make_unique<TConvertRowsSelectView>(
      CastPart<TConvertRowsSelectUIPackage>(Package, "TUIPackage", "TConvertRowsSelectUIPackage"));
}

void TConvertRowsSelectController::SaveOwn() {
  auto& p = RowsView().Package;
  TConvertRowsSelectOptions& o = Options();
  o.LoadRowsType = S(p.cbbConvertRows->currentText());
  // With "All" the saved count is 0 whatever the spin box holds; with "Part" and 500 it is 500.
  // The skip count is saved in both cases.
  o.LoadRows = o.LoadRowsType != "All" ? p.edtConvertRows->value() : 0;
  o.SkipRows = p.edtSkipRows->value();
}

void TConvertRowsSelectController::LoadOwn() {
  TEventsDisabled off(View.get());
  auto& p = RowsView().Package;
  TConvertRowsSelectOptions& o = Options();
  // findText gives -1 for a type not in the list; the list and the controls' visibility then stay
  // as they were. The compare below is in lower case, so "Part" shows them.
  int i = p.cbbConvertRows->findText(Q(o.LoadRowsType));
  if (i >= 0) {
    p.cbbConvertRows->setCurrentIndex(i);
    RowsView().ShowPart(LowerCase(o.LoadRowsType) == "part");
  }
  p.edtConvertRows->setValue(o.LoadRows);
  p.edtSkipRows->setValue(o.SkipRows);
}

TConvertMiscUIPackage* TConvertMiscController::Controls() const {
  return &CastPart<TConvertMiscUIPackage>(Package, "TUIPackage", "TConvertMiscUIPackage");
}

std::string TConvertMiscController::DefaultLogFile() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char day[16];
  // yyyymmdd is eight characters, well inside the 16-byte buffer; no separator is added between
  // the folder and the day here.
  std::strftime(day, sizeof day, "%Y%m%d", &local);
  return GetAppDataFolder("Rowspill") + day + ".log";
}

std::string TConvertMiscController::PrepareLogFile(const std::string& fileName) {
  std::error_code ec;
  // An error while checking leaves exists false, so the name goes on to the create branch.
  if (std::filesystem::exists(fileName, ec)) {
    std::ofstream f(fileName, std::ios::binary | std::ios::app);
    if (!f) return std::strerror(errno);
    return std::string();
  }
  std::ofstream f(fileName, std::ios::binary | std::ios::trunc);
  if (!f) return std::strerror(errno);
  f << "\r\n";
  f.close();
  if (!f) return std::strerror(errno);
  return std::string();
}

void TConvertMiscController::InitUIForSubControllers() {
  TDataConvertController::InitUIForSubControllers();
  TConvertMiscUIPackage* p = Controls();
  p->edtLogFile->Edit()->setReadOnly(true);
  // The edit is read-only, so its text changes come through the file name edit; the connection's
  // context is that edit, so it ends with it.
  QObject::connect(p->edtLogFile->Edit(), &QLineEdit::textChanged, p->edtLogFile,
                   [this](const QString& text) { LogFileChanged(S(text)); });
  // Set after the connection, so the proposed file is checked too if SetText changes the inner
  // edit's text.
  p->edtLogFile->SetText(Q(DefaultLogFile()));
}

void TConvertMiscController::LogFileChanged(const std::string& fileName) {
  // settingName_ keeps the SetText below from checking the cleared text again.
  if (settingName_ || fileName.empty()) return;
  std::string error = PrepareLogFile(fileName);
  if (error.empty()) return;
  ErrorMessage(Controls()->edtLogFile->window(),
               Q("Can not create log file \"" + fileName + "\": " + error + ", please select another file."));
  settingName_ = true;
  Controls()->edtLogFile->SetText(QString());
  settingName_ = false;
}

void TConvertMiscController::SaveOwn() {
  auto& o = dynamic_cast<TConvertMiscOptions&>(*Model);
  TConvertMiscUIPackage* p = Controls();
  o.ErrorsToAllow = p->edtErrorsToAllow->value();
  o.LogFile = S(p->edtLogFile->Text());
}

void TConvertMiscController::LoadOwn() {
  auto& o = dynamic_cast<TConvertMiscOptions&>(*Model);
  TConvertMiscUIPackage* p = Controls();
  p->edtErrorsToAllow->setValue(o.ErrorsToAllow);
  p->edtLogFile->SetText(Q(o.LogFile));
}

}  // namespace rowspill
