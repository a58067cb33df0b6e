// The logon dialog driven through its real widgets against the sample
// server: connect, remember, refuse, and the database list.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "UiTestSupport.h"
#include "base/Errors.h"
#include "services/SettingsStore.h"
#include "source/DBLogon.h"
#include "ui/LogonForm.h"

namespace rowspill::test {
namespace {

// SetUp clears the stored server list, so each test starts with no recent logons. Each test gets
// its own sample server, an unconnected logon, and a message log that captures boxes instead of
// showing them.
class LogonFormTest : public ::testing::Test {
 protected:
  void SetUp() override { Settings().DeleteKey(ServerListRegKey); }

  template <typename T>
  T* Find(TDBLogonForm& form, const char* name) {
    // Controls are looked up by object name; the cast gives null for a control of another type,
    // and an unknown name throws EConvertError (see UnknownControlNamesTheForm).
    return qobject_cast<T*>(form.Control(name));
  }
  // Types a SQL Server logon into the controls.
  void Type(TDBLogonForm& form, const std::string& password, const QString& database = "Demo") {
    Find<QLineEdit>(form, "edServer")->setText("127.0.0.1");
    Find<QSpinBox>(form, "edtPort")->setValue(server_.Port());
    // Index 1 is SQL Server Authentication, which enables the user name, password and
    // save-password controls; index 0 disables them.
    Find<QComboBox>(form, "cbbAuthentication")->setCurrentIndex(1);
    Find<QLineEdit>(form, "edUsername")->setText("demo");
    Find<QLineEdit>(form, "edPassword")->setText(QString::fromStdString(password));
    Find<QCheckBox>(form, "chkSavePassword")->setChecked(true);
    Find<QComboBox>(form, "cbbDatabase")->setCurrentText(database);
  }

  DemoServer server_;
  TDBLogon logon_;
  MessageLog messages_;
};

TEST_F(LogonFormTest, ConnectsRemembersAndOffersTheLogonNextTime) {
  {
    TMsSqlLogonForm form(logon_);
    form.Open();
    EXPECT_EQ(Find<QLineEdit>(form, "edServer")->text(), "localhost");  // nothing recent yet
    form.SetFormUseMode(TFormUseMode::fumSingleLogon);
    EXPECT_EQ(form.windowTitle(), "Logon - Rowspill");
    EXPECT_EQ(Find<QLabel>(form, "lblConnect")->text(), "Not Connected.");
    form.show();
    Type(form, "demo");
    QTest::mouseClick(Find<QPushButton>(form, "btnConnect"), Qt::LeftButton);
    // Busy is still true right after the click; WaitFor processes events until the connect ends or
    // 30 seconds pass.
    EXPECT_TRUE(form.Busy());  // the connect runs off the main thread
    ASSERT_TRUE(WaitFor([&] { return !form.Busy(); }));
    EXPECT_EQ(form.result(), QDialog::Accepted) << messages_.Last();
    EXPECT_EQ(Find<QLabel>(form, "lblConnect")->text(), "Connected.");
    EXPECT_EQ(Find<QLabel>(form, "lblConnect")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
  }
  // The form was destroyed at the end of the block, but the logon it was given stays connected.
  EXPECT_TRUE(logon_.IsConnected());
  const std::string name = "demo@127.0.0.1:" + std::to_string(server_.Port()) + ":Demo";
  EXPECT_EQ(logon_.LogonOption().GetLastLogon(), name);
  logon_.Logoff();

  // A fresh logon and form read the recent list back from the settings store, so the remembered
  // logon must have been saved there.
  TDBLogon other;
  TMsSqlLogonForm again(other);
  again.Open();
  EXPECT_EQ(Find<QComboBox>(again, "cbbRecentDatabases")->currentText().toStdString(), name);
  EXPECT_EQ(Find<QLineEdit>(again, "edServer")->text(), "127.0.0.1");
  EXPECT_EQ(Find<QSpinBox>(again, "edtPort")->value(), server_.Port());
  EXPECT_EQ(Find<QLineEdit>(again, "edPassword")->text(), "demo");  // saved, scrambled in the store
  EXPECT_EQ(Find<QComboBox>(again, "cbbDatabase")->currentText(), "Demo");
  EXPECT_EQ(Find<QComboBox>(again, "cbbAuthentication")->currentText(), "SQL Server Authentication");
  // The stored password value must not contain the plain text.
  EXPECT_EQ(Settings().ReadString(std::string(ServerListRegKey) + "\\" + name, "Password").find("demo"),
            std::string::npos);
}

TEST_F(LogonFormTest, RefusedLogonKeepsTheDialogOpenWithTheServersReason) {
  TMsSqlLogonForm form(logon_);
  form.Open();
  form.SetFormUseMode(TFormUseMode::fumSingleLogon);
  form.show();
  Type(form, "wrong");
  QTest::mouseClick(Find<QPushButton>(form, "btnConnect"), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !form.Busy(); }));
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(logon_.IsConnected());
  EXPECT_EQ(Find<QLabel>(form, "lblConnect")->text(), "Cannot Connect.");
  EXPECT_EQ(Find<QLabel>(form, "lblConnect")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // A refused logon gives exactly one error box and adds nothing to the recent logons.
  ASSERT_EQ(messages_.Kinds.size(), 1u);
  EXPECT_EQ(messages_.Kinds[0], "error");
  EXPECT_NE(messages_.Last().find("demo"), std::string::npos) << messages_.Last();  // the server names the login
  EXPECT_TRUE(logon_.LogonOption().GetRecentLogons().empty());
}

TEST_F(LogonFormTest, EmptyServerIsRefusedBeforeAnyConnect) {
  TMsSqlLogonForm form(logon_);
  form.show();
  Find<QLineEdit>(form, "edServer")->setText("  ");
  QTest::mouseClick(Find<QPushButton>(form, "btnConnect"), Qt::LeftButton);
  // A blank or whitespace-only server fails validation, so no background connect starts.
  EXPECT_FALSE(form.Busy());
  EXPECT_EQ(messages_.Last(), "Please input Server.");
  EXPECT_TRUE(form.isVisible());
}

TEST_F(LogonFormTest, WindowsAuthenticationDisablesTheCredentials) {
  TMsSqlLogonForm form(logon_);
  auto* auth = Find<QComboBox>(form, "cbbAuthentication");
  EXPECT_EQ(auth->currentText(), "Windows Authentication");
  // Going 0, 1, 0 checks that the controls are disabled again after being enabled, not only in
  // their first state.
  for (int index : {0, 1, 0}) {
    auth->setCurrentIndex(index);
    for (const char* name : {"edUsername", "edPassword", "chkSavePassword"})
      EXPECT_EQ(form.Control(name)->isEnabled(), index == 1) << name;
  }
}

TEST_F(LogonFormTest, DatabaseListComesFromTheServerWhenTheBoxDropsDown) {
  TMsSqlLogonForm form(logon_);
  form.show();
  Type(form, "demo", "Archive");
  auto* box = Find<QComboBox>(form, "cbbDatabase");
  EXPECT_EQ(box->count(), 1);  // "master" from the start
  // Pressing the box opens its popup, which fetches the database list in the background.
  QTest::mousePress(box, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !form.Busy(); }));
  box->hidePopup();
  QStringList names;
  for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
  EXPECT_TRUE(names.contains("Demo")) << names.join(",").toStdString();
  EXPECT_TRUE(names.contains("Archive"));
  // Refilling the list keeps the typed Archive as the current text.
  EXPECT_EQ(box->currentText(), "Archive");  // the typed name stays chosen
  EXPECT_FALSE(logon_.IsConnected());        // the list's connection is closed again
}

TEST_F(LogonFormTest, UnknownControlNamesTheForm) {
  TMsSqlLogonForm form(logon_);
  try {
    form.Control("edNothing");
    FAIL();
  } catch (const EConvertError& e) {
    // The message quotes both the missing control name and the form's name.
    EXPECT_STREQ(e.what(), "Can not find 'edNothing' in 'MsSqlLogonForm'");
  }
}

}  // namespace
}  // namespace rowspill::test
