// A file-name edit with a browse button (the open or save dialog).
#pragma once

#include <QWidget>

#include <string>

class QLineEdit;
class QToolButton;

namespace rowspill {

class TFileNameEdit : public QWidget {
  Q_OBJECT
 public:
  // filter: "desc|pattern|..."; defaultExt without the dot; save: the save
  // dialog (asks before replacing) instead of the open dialog.
  TFileNameEdit(const QString& name, const std::string& filter, const std::string& defaultExt, bool save,
                QWidget* parent = nullptr);
  QString Text() const;
  void SetText(const QString& text);
  QLineEdit* Edit() const { return edit_; }
  // The dialog's filter and default extension follow a new file type.
  void SetFilter(const std::string& filter, const std::string& defaultExt);
  const std::string& Filter() const { return filter_; }
  const std::string& DefaultExt() const { return defaultExt_; }
  // Browsing picks a folder instead of a file.
  void SetFolderMode(bool folder) { folder_ = folder; }
  QToolButton* BrowseButton() const { return browse_; }

 private:
  void Browse();
  QLineEdit* edit_;
  QToolButton* browse_;
  std::string filter_;
  std::string defaultExt_;
  bool save_;
  bool folder_ = false;
};

}  // namespace rowspill
