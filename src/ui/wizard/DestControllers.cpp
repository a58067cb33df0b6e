/*
 * Destination controllers and views. For one item, a file controller and a format controller sit
 * under TFileDestController. For many items, a folder controller and a format controller sit under
 * TFolderContainController. A typed file name is saved into the file options. It then goes to
 * FileNameChanged, which keeps the type list in step, copies the name into the export options and
 * tells the format. Source changes come down from the set controllers and propose a new name.
 * Output is shown by the desktop's program or a text window.
 */
#include "ui/wizard/DestControllers.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include "base/StrUtils.h"
#include "model/ItemSets.h"
#include "model/SourceOptions.h"
#include "services/Paths.h"
#include "ui/FileNameEdit.h"
#include "ui/UiTools.h"
#include "writers/DestFileOptions.h"
#include "writers/FileDestOptions.h"
#include "writers/FileNames.h"
#include "writers/FolderContainOptions.h"

namespace rowspill {
namespace {

// An encoding missing from the list, such as an empty one, leaves the current selection.
void SelectEncoding(QComboBox* list, const std::string& encoding) {
  int i = list->findText(Q(encoding));
  if (i >= 0) list->setCurrentIndex(i);
}

}  // namespace

// ---- file ----

TDestFileView::TDestFileView(TDestFileUIPackage& package) : Package(package) {
  RegisterEvent(Package.edtDataFile->Edit(), "OnChange", &QLineEdit::textChanged);
  RegisterEvent(Package.cbbEncoding, "OnChange", &QComboBox::currentIndexChanged);
  // The type list does not report directly; FileTypeChosen reports only through the renamed text.
  RegisterEvent(Package.cbbDestFileType, "OnChange", &QComboBox::currentIndexChanged, [this] { FileTypeChosen(); });
}

bool TDestFileView::Validate() {
  // An empty message means CheckDestFileName accepted the name.
  std::string message = CheckDestFileName(S(Package.edtDataFile->Text()));
  if (message.empty()) return true;
  InfoMessage(Package.edtDataFile->window(), Q(message));
  Package.edtDataFile->Edit()->setFocus();
  return false;
}

void TDestFileView::SetFileType(const std::string& fileType) {
  TFileTypeInfo info = GetFileTypeInfo(fileType);
  Package.edtDataFile->SetFilter(info.Filter, info.DefaultExt);
}

void TDestFileView::SetFileTypes(const std::vector<std::string>& types, const std::string& selected) {
  QComboBox* list = Package.cbbDestFileType;
  // Signals are blocked while refilling so that clear and setCurrentIndex do not run
  // FileTypeChosen and rename the file. The previous blocking state is restored afterwards.
  const bool blocked = list->blockSignals(true);
  list->clear();
  for (const std::string& t : types) list->addItem(Q(t));
  // MatchFixedString compares without case, so "CSV" selects "csv". When nothing matches, findText
  // gives -1 and the first type (index 0) is chosen.
  int i = list->findText(Q(selected), Qt::MatchFixedString);
  list->setCurrentIndex(i >= 0 ? i : 0);
  list->blockSignals(blocked);
  // A format with a single type has nothing to choose.
  list->setEnabled(list->count() > 1);
  // FileType is empty only when the list has no entries; the dialog then uses `selected`.
  SetFileType(FileType().empty() ? selected : FileType());
}

std::string TDestFileView::FileType() const { return S(Package.cbbDestFileType->currentText()); }

void TDestFileView::FollowFileName(const std::string& fileName) {
  const std::string name = ExtractFileName(fileName);
  // The last dot counts, so "a.tar.gz" yields "gz". A name with no dot keeps the current type.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return;
  // For "Data.XLSX" the extension is "xlsx". The first entry whose default extension equals it is
  // chosen.
  const std::string ext = LowerCase(name.substr(dot + 1));
  QComboBox* list = Package.cbbDestFileType;
  for (int i = 0; i < list->count(); ++i) {
    if (GetFileTypeInfo(S(list->itemText(i))).DefaultExt != ext) continue;
    if (i != list->currentIndex()) {
      // Blocked so that following the name does not run FileTypeChosen, which would rewrite the
      // name being followed.
      const bool blocked = list->blockSignals(true);
      list->setCurrentIndex(i);
      list->blockSignals(blocked);
      SetFileType(FileType());
    }
    return;
  }
}

void TDestFileView::FileTypeChosen() {
  SetFileType(FileType());
  const QString name = Package.edtDataFile->Text();
  // The current name with the chosen type's default extension. It is set only when that differs,
  // so an unchanged name raises no edit.
  const QString renamed = Q(ReplaceFileExt(S(name), GetFileTypeInfo(FileType()).DefaultExt));
  // The new name reports the change as a typed one would.
  if (renamed != name) Package.edtDataFile->SetText(renamed);
}

TDestFileOptions& TDestFileController::Options() const { return dynamic_cast<TDestFileOptions&>(*Model); }

void TDestFileController::CreateView() {
  // The package passed to AttachUI must be a TDestFileUIPackage.
  View = std::make_unique<TDestFileView>(CastPart<TDestFileUIPackage>(Package, "TUIPackage", "TDestFileUIPackage"));
}

void TDestFileController::SaveOwn() {
  auto& p = static_cast<TDestFileView&>(*View).Package;
  // The raw text is stored; macros in it are expanded only when the output is viewed.
  Options().DestFile = S(p.edtDataFile->Text());
  Options().Encoding = S(p.cbbEncoding->currentText());
}

void TDestFileController::LoadOwn() {
  auto& view = static_cast<TDestFileView&>(*View);
  // Values written below are not reported as user edits, and events come back on even if a setter
  // throws.
  TEventsDisabled off(View.get());
  view.Package.edtDataFile->SetText(Q(Options().DestFile));
  // The type list follows the loaded name without reporting.
  view.FollowFileName(Options().DestFile);
  SelectEncoding(view.Package.cbbEncoding, Options().Encoding);
}

std::string TDestFileController::FileName() const {
  return S(static_cast<TDestFileView&>(*View).Package.edtDataFile->Text());
}

void TDestFileController::SetFileName(const std::string& fileName) {
  static_cast<TDestFileView&>(*View).Package.edtDataFile->SetText(Q(fileName));
}

TFileDestController::TFileDestController(const TFormatView& view, const std::string& destType)
    : destType_(destType), fileType_(view.FileType), fileTypes_(view.FileTypes) {
  // File first, then format: that is the order of loading, and saving runs the reverse.
  file_ = AddSub(std::make_unique<TDestFileController>());
  format_ = AddSub(view.NewController(destType, false));
  // A new file name only concerns the format.
  file_->OnChange = [this](QObject*) { FileNameChanged(); };
}

TFileDestOptions& TFileDestController::Options() const { return dynamic_cast<TFileDestOptions&>(*Model); }

void TFileDestController::InitUIForSubControllers() {
  auto& p = CastPart<TFileDestUIPackage>(Package, "TUIPackage", "TFileDestUIPackage");
  file_->AttachUI(&p.File);
  format_->AttachUI(p.Format.get());
  auto& view = static_cast<TDestFileView&>(*file_->View);
  // With no file type from the format view, the export options' default extension is used as the
  // type.
  const std::string type = fileType_.empty() ? Options().ExportOptions().GetDefaultExt() : fileType_;
  if (fileTypes_.empty())
    view.SetFileType(type);
  else
    view.SetFileTypes(fileTypes_, type);
  file_->SetFileName(SuggestFileName("query", file_->FileName(), DefaultExt()));
  // Written explicitly so the options hold the proposed name before FileNameChanged passes it on.
  // Options() reads Model here, so SetModel must precede AttachUI.
  file_->SaveOwn();
  FileNameChanged();
}

void TFileDestController::SetModel(TDataConvertModel* model) {
  Model = model;
  // The file and export options are parts of this model, so both subs are re-pointed whenever it
  // changes.
  file_->SetModel(&Options().FileOptions);
  format_->SetModel(&Options().ExportOptions());
}

std::string TFileDestController::DefaultExt() const {
  // Before AttachUI there is no view, so the chosen type is skipped.
  if (file_->View) {
    const std::string chosen = static_cast<TDestFileView&>(*file_->View).FileType();
    if (!chosen.empty()) return GetFileTypeInfo(chosen).DefaultExt;
  }
  // With no choice and no fixed type, the export options' own extension is used; otherwise the
  // fixed type's.
  return fileType_.empty() ? Options().ExportOptions().GetDefaultExt() : GetFileTypeInfo(fileType_).DefaultExt;
}

void TFileDestController::FileNameChanged() {
  if (file_->View) static_cast<TDestFileView&>(*file_->View).FollowFileName(file_->FileName());
  Options().ExportOptions().FileName = file_->FileName();
  format_->FileNameChanged(file_->FileName());
}

void TFileDestController::SourceChanged(TSourceOptions* source) {
  // A null source, with no source set, keeps the current name; the format is still told.
  if (source && file_->View)
    file_->SetFileName(
        SuggestFileName(source->ItemTableName, file_->FileName(), DefaultExt()));
  // Saved here too, so the options match the text even if no edit was reported.
  if (file_->View) file_->SaveOwn();
  FileNameChanged();
  format_->SourceChanged(source);
}

// ---- folder ----

TDestFolderView::TDestFolderView(TDestFolderUIPackage& package) : Package(package) {
  // The default folder is created in advance. The error-code overload means a failure does not
  // throw, and the text is set anyway. It is set before registering, so this first value is not
  // reported.
  std::string folder = GetDocumentsFolder() + "export_tables";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  Package.edtDataFolder->SetText(Q(folder));
  RegisterEvent(Package.edtDataFolder->Edit(), "OnChange", &QLineEdit::textChanged);
  RegisterEvent(Package.cbbEncoding, "OnChange", &QComboBox::currentIndexChanged);
}

void TDestFolderController::CreateView() {
  View = std::make_unique<TDestFolderView>(
      CastPart<TDestFolderUIPackage>(Package, "TUIPackage", "TDestFolderUIPackage"));
}

void TDestFolderController::SaveOwn() {
  auto& p = static_cast<TDestFolderView&>(*View).Package;
  auto& o = dynamic_cast<TDestFolderOptions&>(*Model);
  o.DestFolder = S(p.edtDataFolder->Text());
  o.Encoding = S(p.cbbEncoding->currentText());
}

void TDestFolderController::LoadOwn() {
  auto& p = static_cast<TDestFolderView&>(*View).Package;
  auto& o = dynamic_cast<TDestFolderOptions&>(*Model);
  TEventsDisabled off(View.get());
  p.edtDataFolder->SetText(Q(o.DestFolder));
  SelectEncoding(p.cbbEncoding, o.Encoding);
}

TFolderContainController::TFolderContainController(const TFormatView& view, const std::string& destType) {
  folder_ = AddSub(std::make_unique<TDestFolderController>());
  format_ = AddSub(view.NewController(destType, true));
}

void TFolderContainController::InitUIForSubControllers() {
  auto& p = CastPart<TFolderContainUIPackage>(Package, "TUIPackage", "TFolderContainUIPackage");
  folder_->AttachUI(&p.Folder);
  format_->AttachUI(p.Format.get());
  // The default folder is saved at attach, so a run without edits uses it.
  folder_->SaveOwn();
}

void TFolderContainController::SetModel(TDataConvertModel* model) {
  Model = model;
  // Only a TFolderContainOptions splits into folder and export parts; any other model falls
  // through.
  if (auto* o = dynamic_cast<TFolderContainOptions*>(model)) {
    folder_->SetModel(&o->FolderOptions);
    format_->SetModel(&o->ExportOptions());
    return;
  }
  // A format with its own set options (a workbook per table) keeps the
  // folder there; its controller takes the whole set and the folder part
  // only drives the page's common controls.
  folder_->SetModel(&spareFolder_);
  format_->SetModel(model);
}

// ---- destination sets ----

T1ItemDestSetController::T1ItemDestSetController(const TFormatView& view, const std::string& destType)
    : view_(view) {
  dest_ = AddSub(std::make_unique<TFileDestController>(view, destType));
}

void T1ItemDestSetController::InitUIForSubControllers() { dest_->AttachUI(Package); }

void T1ItemDestSetController::SetModel(TDataConvertModel* model) {
  Model = model;
  // The one-item set hands its destination part to the file destination.
  dest_->SetModel(dynamic_cast<TDestSetOptions&>(*model).DestOptions());
}

void T1ItemDestSetController::SourceChanged() {
  // Without a source set, null is passed and the file name stays.
  dest_->SourceChanged(SourceSet ? SourceSet->SourceOptions() : nullptr);
}

void T1ItemDestSetController::ViewOutput() {
  // Macros in the stored name are expanded here. The viewer's parent is the file edit's window
  // when the view exists.
  const std::string file = ExpandFileNameMacros(dest_->Options().FileOptions.DestFile);
  ViewOutputFile(dest_->FileController().View ? static_cast<TDestFileView&>(*dest_->FileController().View)
                                                        .Package.edtDataFile->window()
                                                  : nullptr,
                 file, view_.ViewWithDesktop);
}

void T1ItemDestSetController::PageClosed() { dest_->FormatController().PageClosed(); }

TNItemDestSetController::TNItemDestSetController(const TFormatView& view, const std::string& destType)
    : view_(view) {
  contain_ = AddSub(std::make_unique<TFolderContainController>(view, destType));
}

void TNItemDestSetController::InitUIForSubControllers() { contain_->AttachUI(Package); }

void TNItemDestSetController::SetModel(TDataConvertModel* model) {
  Model = model;
  contain_->SetModel(&dynamic_cast<TNItemDestSetOptions&>(*model).Contain());
}

void TNItemDestSetController::SourceChanged() {
  // With many items only the format hears of the source; the folder is left alone.
  contain_->FormatController().SourceChanged(SourceSet ? SourceSet->SourceOptions() : nullptr);
}

void TNItemDestSetController::ViewOutput() {
  // The file of the last item converted.
  auto& set = dynamic_cast<TNItemDestSetOptions&>(*Model);
  // A set whose destination part is not a file destination opens nothing.
  auto* dest = dynamic_cast<TFileDestOptions*>(set.DestOptions());
  if (!dest) return;
  ViewOutputFile(nullptr, dest->FileOptions.DestFile, view_.ViewWithDesktop);
}

void TNItemDestSetController::PageClosed() { contain_->FormatController().PageClosed(); }

// ---- viewing ----

void ShowFileViewer(QWidget* parent, const std::string& fileName) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName("TFileViewerForm");
  // The dialog frees itself on close. With a null parent it is a top-level window; show returns at
  // once while the modality blocks other windows.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(Q(fileName));
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->resize(760, 520);
  auto* layout = new QVBoxLayout(dialog);
  auto* text = new QPlainTextEdit(dialog);
  text->setObjectName("memFile");
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono("Liberation Mono");
  mono.setStyleHint(QFont::Monospace);
  text->setFont(mono);
  QFile file(Q(fileName));
  // A file that cannot be opened gives an empty text and no message; the contents are read as
  // UTF-8.
  if (file.open(QIODevice::ReadOnly)) text->setPlainText(QString::fromUtf8(file.readAll()));
  // Typing is allowed but nothing is ever saved.
  layout->addWidget(text);
  dialog->show();
}

void ViewOutputFile(QWidget* parent, const std::string& fileName, bool withDesktop) {
  if (withDesktop) {
    // The path is handed to the desktop as a local file URL, so its associated program opens it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(fileName)));
    return;
  }
  ShowFileViewer(parent, fileName);
}

}  // namespace rowspill
