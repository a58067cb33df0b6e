// The destination side of the wizards: one file (file name, encoding and
// the format's view) or one file per table in a folder (folder, encoding
// and the format's view), and viewing the output after a run.
#pragma once

#include <string>
#include <vector>

#include "ui/formats/FormatViews.h"
#include "writers/DestFileOptions.h"
#include "ui/wizard/DataConvertController.h"

namespace rowspill {

class TDestFileOptions;
class TDestFolderOptions;
class TFileDestOptions;
class TSourceSetOptions;

class TDestFileView : public TDataConvertView {
 public:
  explicit TDestFileView(TDestFileUIPackage& package);
  // "Please input data file name.", or the file cannot be created.
  bool Validate() override;
  // The file dialog's filter and extension follow the type.
  void SetFileType(const std::string& fileType);
  // Fills the "File Type" list and selects `selected` (in any case; the
  // first type when none matches); the file dialog follows.
  void SetFileTypes(const std::vector<std::string>& types, const std::string& selected);
  // The chosen entry of the "File Type" list; empty when it has none.
  std::string FileType() const;
  // Selects, without reporting, the type whose extension the file name
  // has; nothing changes for any other name.
  void FollowFileName(const std::string& fileName);
  TDestFileUIPackage& Package;

 private:
  // The user chose another type: the dialog follows, and a name with an
  // extension gets the type's extension.
  void FileTypeChosen();
};

class TDestFileController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TDestFileController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
  std::string FileName() const;
  void SetFileName(const std::string& fileName);
  TDestFileOptions& Options() const;
};

class TDestController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TDestController"; }
};

// One file: the file controller, then the format controller.
class TFileDestController : public TDestController {
 public:
  TFileDestController(const TFormatView& view, const std::string& destType);
  std::string ClassName() const override { return "TFileDestController"; }
  void InitUIForSubControllers() override;
  void SetModel(TDataConvertModel* model) override;
  // Proposes the file for the source table (or "query") and tells the
  // format the file name and the source.
  void SourceChanged(TSourceOptions* source);
  TFileExportController& FormatController() const { return *format_; }
  TDestFileController& FileController() const { return *file_; }
  TFileDestOptions& Options() const;

 private:
  void FileNameChanged();
  // The extension proposed for new file names.
  std::string DefaultExt() const;
  TDestFileController* file_;
  TFileExportController* format_;
  std::string destType_;
  std::string fileType_;
  std::vector<std::string> fileTypes_;
};

class TDestFolderView : public TDataConvertView {
 public:
  explicit TDestFolderView(TDestFolderUIPackage& package);
  TDestFolderUIPackage& Package;
};

class TDestFolderController : public TDestController {
 public:
  std::string ClassName() const override { return "TDestFolderController"; }
  void CreateView() override;
  void SaveOwn() override;
  void LoadOwn() override;
};

class TDestSetContainController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TDestSetContainController"; }
};

// One file per table: the folder controller, then the format controller.
class TFolderContainController : public TDestSetContainController {
 public:
  TFolderContainController(const TFormatView& view, const std::string& destType);
  std::string ClassName() const override { return "TFolderContainController"; }
  void InitUIForSubControllers() override;
  void SetModel(TDataConvertModel* model) override;
  TFileExportController& FormatController() const { return *format_; }

 private:
  TDestFolderController* folder_;
  TFileExportController* format_;
  TDestFolderOptions spareFolder_;
};

class TDestSetController : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TDestSetController"; }
  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
  virtual void SourceChanged() {}
  // Opens the output of the last run.
  virtual void ViewOutput() {}
  // The format's view may remember choices.
  virtual void PageClosed() {}
  TSourceSetOptions* SourceSet = nullptr;
};

class T1ItemDestSetController : public TDestSetController {
 public:
  T1ItemDestSetController(const TFormatView& view, const std::string& destType);
  std::string ClassName() const override { return "T1ItemDestSetController"; }
  void InitUIForSubControllers() override;
  void SetModel(TDataConvertModel* model) override;
  void SourceChanged() override;
  void ViewOutput() override;
  void PageClosed() override;
  TFileDestController& FileDest() const { return *dest_; }

 private:
  TFileDestController* dest_;
  const TFormatView& view_;
};

class TNItemDestSetController : public TDestSetController {
 public:
  TNItemDestSetController(const TFormatView& view, const std::string& destType);
  std::string ClassName() const override { return "TNItemDestSetController"; }
  void InitUIForSubControllers() override;
  void SetModel(TDataConvertModel* model) override;
  void SourceChanged() override;
  void ViewOutput() override;
  void PageClosed() override;

 private:
  TFolderContainController* contain_;
  const TFormatView& view_;
};

// The file viewer: a read-only text window captioned with the file's path,
// shown modally without blocking the caller.
void ShowFileViewer(QWidget* parent, const std::string& fileName);
// The output file of a finished run: the desktop's program for formats
// that ask for it, else the file viewer.
void ViewOutputFile(QWidget* parent, const std::string& fileName, bool withDesktop);

}  // namespace rowspill
