// The logon dialog: recent logons, server, port, authentication, user
// name, masked password, "Save Password", the database list read from the
// server, a status line and "Connect". TDBLogonForm holds what every
// database type shares; TMsSqlLogonForm reads and shows SQL Server's logon
// option.
//
// Connecting and reading the database list run on a worker thread (the
// logon is not used by anything else while the modal dialog is up); the
// result comes back through a queued signal, and the dialog shows a wait
// cursor and refuses a second attempt meanwhile.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace rowspill {

class TDBLogon;
class TDBLogonOption;
class TMsSqlDBLogonOption;

enum class TFormUseMode { fumSingleLogon };

class TDBLogonForm : public QDialog {
  Q_OBJECT
 public:
  // The logon is not owned and must outlive the dialog.
  TDBLogonForm(TDBLogon& logon, QWidget* parent = nullptr);

  // Fills the recent list and shows the last logon (or "localhost").
  void Open();
  void SetFormUseMode(TFormUseMode mode);
  // A control by its name; raises "Can not find '<name>' in '<form>'".
  QWidget* Control(const QString& name) const;

  // Whether a connect or database-list read is under way.
  bool Busy() const { return busy_; }

  // Runs the dialog for the logon (the logon service's dialog hook).
  static void ShowFor(TDBLogon& logon, QWidget* parent);

 signals:
  // After each connect attempt and database-list read has ended.
  void WorkFinished();

 protected:
  virtual void ShowOption() = 0;
  virtual void ReadOption() = 0;
  void ApplyAuthenticationRule();
  void ChooseRecent(int index);
  void Connect();
  void FillDatabases();
  void SetStatus(const QString& text, const QColor& color);
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  TDBLogon& logon_;
  QComboBox* cbbRecentDatabases;
  QLineEdit* edServer;
  QSpinBox* edtPort;
  QComboBox* cbbAuthentication;
  QLineEdit* edUsername;
  QLineEdit* edPassword;
  QCheckBox* chkSavePassword;
  QComboBox* cbbDatabase;
  QLabel* lblConnect;
  QPushButton* btnConnect;
  QPushButton* btnHelp;

 private:
  void SetBusy(bool busy);
  bool busy_ = false;
  // The database box's text when the list was last read; null before.
  QString filledFor_;
  bool filled_ = false;
};

class TMsSqlLogonForm : public TDBLogonForm {
  Q_OBJECT
 public:
  TMsSqlLogonForm(TDBLogon& logon, QWidget* parent = nullptr);

 protected:
  void ShowOption() override;
  void ReadOption() override;

 private:
  TMsSqlDBLogonOption& Option() const;
};

}  // namespace rowspill
