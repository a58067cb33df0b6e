/*
 * Builds a destination page by hand, without a wizard or a server. The form holds the file or
 * folder edit, the format group and a six-column field grid, each with the object name the format
 * view looks up. The view's controls go into the group, then a package is bound to the form, and a
 * controller is joined to the model and that package. HasFocus also counts focus held by a child
 * widget.
 */
#include "formats/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"
#include "support/ProgramRun.h"
#include "ui/FileNameEdit.h"
#include "ui/wizard/MapControllers.h"

namespace rowspill::test {

// Throws runtime_error for a destination type with no format view.
FormatPage::FormatPage(const std::string& destType, bool setPage, TDataConvertModel& model) {
  const TFormatView* view = FindFormatView(destType);
  if (!view) throw std::runtime_error("no view for " + destType);
  Form = std::make_unique<QWidget>();
  // The form takes the view's page class name for a set page or a single page, as the wizard's
  // page would.
  Form->setObjectName(QString::fromStdString(setPage ? view->SetPageClass : view->PageClass));
  auto* layout = new QVBoxLayout(Form.get());
  auto* edit = setPage ? new TFileNameEdit("edtDataFolder", "", "", false, Form.get())
                       : new TFileNameEdit("edtDataFile", "", "", true, Form.get());
  edit->setObjectName(setPage ? "edtDataFolder" : "edtDataFile");
  layout->addWidget(edit);
  Area = new QGroupBox("Format", Form.get());
  Area->setObjectName("grpFormat");
  layout->addWidget(Area);
  // Six columns; AddColumn fills only the include, source and destination columns named by
  // TFileColumnMapView.
  Fields = new QTableWidget(0, 6, Form.get());
  Fields->setObjectName("grdFields");
  layout->addWidget(Fields);
  // Controls are built before the package binds the form, so the binding finds them by name.
  view->BuildControls(Area, ItemDestType(destType), setPage);
  Package = view->NewPackage();
  Package->Bind(Form.get());
  Controller = view->NewController(ItemDestType(destType), setPage);
  Controller->SetModel(&model);
  Controller->AttachUI(Package.get());
  // Shown and activated so that isVisible and focus checks in tests see the real state.
  Form->show();
  QApplication::setActiveWindow(Form.get());
}

FormatPage::~FormatPage() {
  // The controller goes before the package it is attached to; the form, holding every widget, goes
  // last.
  Controller.reset();
  Package.reset();
}

void FormatPage::AddColumn(const std::string& name, bool included) {
  const int r = Fields->rowCount();
  // Each call appends one row at the end.
  Fields->setRowCount(r + 1);
  auto* include = new QTableWidgetItem;
  include->setCheckState(included ? Qt::Checked : Qt::Unchecked);
  Fields->setItem(r, TFileColumnMapView::colInclude, include);
  Fields->setItem(r, TFileColumnMapView::colSource, new QTableWidgetItem(QString::fromStdString(name)));
  Fields->setItem(r, TFileColumnMapView::colDest, new QTableWidgetItem(QString::fromStdString(name)));
}

}  // namespace rowspill::test

namespace rowspill::test {

bool HasFocus(const QWidget* widget) {
  const QWidget* focus = QApplication::focusWidget();
  // isAncestorOf lets a focused inner part, such as an editable list's line, count as the widget.
  return focus && (focus == widget || widget->isAncestorOf(focus));
}

}  // namespace rowspill::test
