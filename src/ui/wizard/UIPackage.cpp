/*
 * Each package's Bind fills its control pointers by looking object names up on one form, and
 * packages made of parts bind every part on that same form. A required name that is absent throws
 * EConvertError through Find, which stops the binding at that control; an optional one leaves its
 * pointer null. Containers bind their fixed parts first and an optional format or origin part
 * after, skipping it when it is null.
 */
#include "ui/wizard/UIPackage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "ui/FileNameEdit.h"

namespace rowspill {

void TCompositeUIPackage::Bind(QWidget* form) {
  // Parts bind in the order they were added; a throw from one leaves the later parts unbound.
  for (auto& part : parts_) part->Bind(form);
}

void TOutputUIPackage::Bind(QWidget* form) {
  pbConvert = Find<QProgressBar>(form, "pbConvert");
  lblMessage = Find<QLabel>(form, "lblMessage");
  lblNotify = Find<QLabel>(form, "lblNotify");
  lblPercent = Find<QLabel>(form, "lblPercent");
  memOutput = Find<QPlainTextEdit>(form, "memOutput");
}

void TConvertExecuteUIPackage::Bind(QWidget* form) {
  Output.Bind(form);
  btnView = Find<QPushButton>(form, "btnView");
}

void TProgressBatchOutputUIPackage::Bind(QWidget* form) {
  pbBatch = Find<QProgressBar>(form, "pbBatch");
  lblBatchMessage = Find<QLabel>(form, "lblBatchMessage");
  lblBatchNotify = Find<QLabel>(form, "lblBatchNotify");
  lblBatchPercent = Find<QLabel>(form, "lblBatchPercent");
}

void TNItemConvertExecuteUIPackage::Bind(QWidget* form) {
  // The output controls and btnView bind first, then the batch bar.
  TConvertExecuteUIPackage::Bind(form);
  Batch.Bind(form);
}

void TConvertRowsSelectUIPackage::Bind(QWidget* form) {
  // These names match the controls TSimpleSummaryDlg creates.
  cbbConvertRows = Find<QComboBox>(form, "cbbConvertRows");
  edtConvertRows = Find<QSpinBox>(form, "edtConvertRows");
  edtSkipRows = Find<QSpinBox>(form, "edtSkipRows");
  lblSkipRows = Find<QLabel>(form, "lblSkipRows");
}

// edtLogFile must be a TFileNameEdit; a widget of another type with that name counts as missing.
void TConvertMiscUIPackage::Bind(QWidget* form) {
  edtErrorsToAllow = Find<QSpinBox>(form, "edtErrorsToAllow");
  edtLogFile = Find<TFileNameEdit>(form, "edtLogFile");
}

void TFieldMapUIPackage::Bind(QWidget* form) {
  // Optional: only the folder save page creates cbMapColumns, so on the file page it stays null.
  cbMapColumns = Find<QCheckBox>(form, "cbMapColumns", false);
  grdFields = Find<QTableWidget>(form, "grdFields");
  btnSelectAll = Find<QPushButton>(form, "btnSelectAll");
  btnSelectNone = Find<QPushButton>(form, "btnSelectNone");
}

void TItemMapUIPackage::Bind(QWidget* form) {
  grdTables = Find<QTableWidget>(form, "grdTables");
  btnSelectAll = Find<QPushButton>(form, "btnSelectAll");
  btnSelectNone = Find<QPushButton>(form, "btnSelectNone");
}

void TDestFileUIPackage::Bind(QWidget* form) {
  edtDataFile = Find<TFileNameEdit>(form, "edtDataFile");
  cbbDestFileType = Find<QComboBox>(form, "cbbDestFileType");
  cbbEncoding = Find<QComboBox>(form, "cbbEncoding");
}

void TDestFolderUIPackage::Bind(QWidget* form) {
  edtDataFolder = Find<TFileNameEdit>(form, "edtDataFolder");
  cbbEncoding = Find<QComboBox>(form, "cbbEncoding");
}

void TFileDestUIPackage::Bind(QWidget* form) {
  File.Bind(form);
  // Format may be null; the file controls are still bound.
  if (Format) Format->Bind(form);
}

void TFolderContainUIPackage::Bind(QWidget* form) {
  Folder.Bind(form);
  if (Format) Format->Bind(form);
}

void TSourceSchemaUIPackage::Bind(QWidget* form) {
  lblSourceSchema = Find<QLabel>(form, "lblSourceSchema");
  cbbSourceSchema = Find<QComboBox>(form, "cbbSourceSchema");
  chkShowViews = Find<QCheckBox>(form, "chkShowViews");
}

void TSourceTableUIPackage::Bind(QWidget* form) {
  lblSourceTable = Find<QLabel>(form, "lblSourceTable");
  cbbSourceTable = Find<QComboBox>(form, "cbbSourceTable");
}

void TTableSourceUIPackage::Bind(QWidget* form) {
  Schema.Bind(form);
  Table.Bind(form);
}

void TSourceQueryUIPackage::Bind(QWidget* form) {
  edtSql = Find<QPlainTextEdit>(form, "edtSql");
  // Optional, so the pointer can be null after Bind and users must check it.
  btnGetFields = Find<QPushButton>(form, "btnGetFields", false);
}

void TQuerySourceUIPackage::Bind(QWidget* form) { Query.Bind(form); }

void TShowDataSourceUIPackage::Bind(QWidget* form) {
  if (Origin) Origin->Bind(form);
  // The sample grid AddSampleGrid creates on the table and query pages; optional, so it is null
  // where that grid was not added.
  grdData = Find<QTableWidget>(form, "grdData", false);
}

void TSourceItemsUIPackage::Bind(QWidget* form) {
  grdTableList = Find<QTableWidget>(form, "grdTableList");
  btnSelectAll = Find<QPushButton>(form, "btnSelectAll");
  btnSelectNone = Find<QPushButton>(form, "btnSelectNone");
}

void TSchemaChoiceUIPackage::Bind(QWidget* form) {
  Schema.Bind(form);
  Items.Bind(form);
}

}  // namespace rowspill
