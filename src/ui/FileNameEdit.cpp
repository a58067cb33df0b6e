/*
 * Builds a line edit with a browse button beside it. Browsing opens a folder picker in folder
 * mode, and otherwise the open or save dialog with the stored filter plus an "All files" entry.
 * The choice is written back into the edit. SetFilter can change the filter and default extension
 * after construction, and the next Browse uses the new values.
 */
#include "ui/FileNameEdit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include "ui/UiTools.h"

namespace rowspill {

TFileNameEdit::TFileNameEdit(const QString& name, const std::string& filter, const std::string& defaultExt, bool save,
                             QWidget* parent)
    : QWidget(parent), filter_(filter), defaultExt_(defaultExt), save_(save) {
  // The child names come from the widget's name, so a widget named "edt" has the parts "edtText"
  // and "edtBrowse".
  setObjectName(name);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(name + "Text");
  browse_ = new QToolButton(this);
  browse_->setObjectName(name + "Browse");
  browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  browse_->setToolTip("Browse...");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(edit_, 1);
  row->addWidget(browse_);
  // Focus given to the composite, for example from a label buddy or the tab order, lands in the
  // line edit.
  setFocusProxy(edit_);
  edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance('x') * 48);
  connect(browse_, &QToolButton::clicked, this, [this] { Browse(); });
}

QString TFileNameEdit::Text() const { return edit_->text(); }
void TFileNameEdit::SetText(const QString& text) { edit_->setText(text); }

void TFileNameEdit::SetFilter(const std::string& filter, const std::string& defaultExt) {
  filter_ = filter;
  defaultExt_ = defaultExt;
}

void TFileNameEdit::Browse() {
  if (folder_) {
    QString folder = QFileDialog::getExistingDirectory(this, QString(), edit_->text());
    // A cancelled dialog returns an empty string, which leaves the text unchanged.
    if (!folder.isEmpty()) edit_->setText(folder);
    return;
  }
  const QString filter = QtFileFilter(filter_) + ";;All files (*)";
  const QString start = edit_->text();
  QString chosen = save_ ? QFileDialog::getSaveFileName(this, QString(), start, filter)
                         : QFileDialog::getOpenFileName(this, QString(), start, filter);
  // The chosen name is passed through WithDefaultExt with the current default extension.
  if (!chosen.isEmpty()) edit_->setText(WithDefaultExt(chosen, defaultExt_));
}

}  // namespace rowspill
