// The controller/view framework without a database: binding by object
// name, the cast check, event disabling, and the errors of loading and
// saving through a tree of controllers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <thread>

#include "base/Errors.h"
#include "support/LogCapture.h"
#include "ui/wizard/DataConvertController.h"
#include "ui/wizard/QtDisplayControls.h"
#include "ui/wizard/WizardPages.h"

namespace rowspill::test {
namespace {

// Runs f and returns its exception's message, or "(no error)" when f returns normally, so error
// texts can be compared with EXPECT_EQ.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(WizardFramework, BindingFindsControlsByNameAndNamesWhatIsMissing) {
  TOutputDlg page;
  TConvertExecuteUIPackage execute;
  // Bind resolves each package field to the page's child with the same object name.
  execute.Bind(&page);
  EXPECT_EQ(execute.Output.pbConvert, page.findChild<QProgressBar*>("pbConvert"));
  EXPECT_EQ(execute.btnView, page.ViewButton());

  QWidget form;
  form.setObjectName("TMyForm");
  auto* bar = new QProgressBar(&form);
  bar->setObjectName("pbConvert");
  // A required control that is missing aborts Bind with an error naming the control and the form's
  // object name.
  EXPECT_EQ(ErrorOf([&] { TOutputUIPackage().Bind(&form); }), "Can not find 'lblMessage' in 'TMyForm'");
  // Optional controls may be missing.
  TFieldMapUIPackage map;
  // The same package binds to two pages; cbMapColumns is optional and is set only when the page
  // has it, so rebinding to the folder page fills it.
  TSaveFileDlg dest("TSaveTxtDlg", false);
  map.Bind(&dest);
  EXPECT_EQ(map.cbMapColumns, nullptr);
  EXPECT_NE(map.grdFields, nullptr);
  // The one-file-per-table page has the check box.
  TSaveFileDlg folder("TSaveTxtSetDlg", true);
  map.Bind(&folder);
  EXPECT_NE(map.cbMapColumns, nullptr);
}

TEST(WizardFramework, APartOfTheWrongClassIsACastError) {
  TPartUIPackage part;
  // The message gives the expected base, the requested class and the object's actual class.
  EXPECT_EQ(ErrorOf([&] { CastPart<TFieldMapUIPackage>(&part, "TUIPackage", "TFieldMapUIPackage"); }),
            "Cast Error: TUIPackage to TFieldMapUIPackage, Real type: TPartUIPackage");
}

// A controller over one check box whose load and save can be made to fail.
class CheckView : public TDataConvertView {
 public:
  // Registers the box's toggled signal under the name OnClick; the view reports it as object name
  // plus event name.
  explicit CheckView(QCheckBox* box) { RegisterEvent(box, "OnClick", &QCheckBox::toggled); }
};

class CheckController : public TDataConvertController {
 public:
  CheckController(QCheckBox* box, const char* name) : box_(box), name_(name) {}
  std::string ClassName() const override { return name_; }
  void CreateView() override { View = std::make_unique<CheckView>(box_); }
  void SaveOwn() override {
    if (FailSave) throw EConvertError("disk full");
    Saved = box_->isChecked();
  }
  void LoadOwn() override {
    if (FailLoad) throw EConvertError("bad value");
    // Events of the view are off while the setter runs, so the toggle that loading causes is not
    // reported as a change.
    TEventsDisabled off(View.get());
    box_->setChecked(Loaded);
  }
  bool ValidateOwn() override { return Valid; }
  template <typename T>
  T* Add(std::unique_ptr<T> sub) {
    return AddSub(std::move(sub));
  }
  QCheckBox* box_;
  std::string name_;
  bool FailSave = false, FailLoad = false, Valid = true, Saved = false, Loaded = true;
};

class Parent : public CheckController {
 public:
  using CheckController::CheckController;
  void InitUIForSubControllers() override {
    // Attaches each sub-controller to the same package; a controller with subs that does not
    // override this fails AttachUI (see the end of the error test).
    for (TDataConvertController* sub : SubControllers) sub->AttachUI(Package);
  }
};

TEST(WizardFramework, ChangesClimbAndLoadingDoesNotCountAsAChange) {
  QWidget form;
  auto* outer = new QCheckBox(&form);
  outer->setObjectName("chkOuter");
  auto* inner = new QCheckBox(&form);
  inner->setObjectName("chkInner");
  TPartUIPackage package;
  Parent top(outer, "TTop");
  auto* child = top.Add(std::make_unique<CheckController>(inner, "TChild"));
  int reports = 0;
  top.OnChange = [&](QObject*) { ++reports; };
  top.AttachUI(&package);
  // Attaching creates the child's view and registers its events.
  EXPECT_EQ(child->View->RegisteredEvents(), std::vector<std::string>{"chkInner.OnClick"});

  // Another listener of the same signal keeps hearing it while ours is off.
  int others = 0;
  QObject::connect(inner, &QCheckBox::toggled, [&] { ++others; });
  inner->setChecked(true);
  // A user toggle on the inner box saves the child and climbs to the top's OnChange once.
  EXPECT_TRUE(child->Saved);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(others, 1);
  child->Loaded = false;
  top.LoadSessionOptions();
  EXPECT_FALSE(inner->isChecked());
  EXPECT_EQ(reports, 1);
  // Loading toggled the box: the other listener heard it but OnChange did not, so disabling
  // affects only the view's own connection.
  EXPECT_EQ(others, 2);
  EXPECT_FALSE(child->View->EventsDisabled());
  // Events are back after loading.
  inner->setChecked(true);
  EXPECT_EQ(reports, 2);

  // Without OnChange nothing is reported (and nothing refreshed).
  top.OnChange = nullptr;
  ASSERT_TRUE(outer->isChecked());
  outer->setChecked(false);
  // The top controller's save also does not run here, so saving follows the change report.
  EXPECT_FALSE(top.Saved);
  EXPECT_EQ(reports, 2);
}

TEST(WizardFramework, LoadAndSaveErrorsAreLoggedPerLevelAndRaisedAsOneText) {
  QWidget form;
  auto* a = new QCheckBox(&form);
  a->setObjectName("a");
  auto* b = new QCheckBox(&form);
  b->setObjectName("b");
  TPartUIPackage package;
  Parent top(a, "TTop");
  auto* child = top.Add(std::make_unique<CheckController>(b, "TChild"));
  top.AttachUI(&package);
  LogCapture log;
  child->FailLoad = true;
  // The child's own error is logged with its class and method; the parent logs and rethrows a
  // generic text, one log line per level.
  EXPECT_EQ(ErrorOf([&] { top.LoadSessionOptions(); }), "Can not load session");
  EXPECT_EQ(log.Count("[error]", "Class: TChild.LoadSessionOptions, bad value"), 1);
  EXPECT_EQ(log.Count("[error]", "Class: TTop.LoadSessionOptions, Can not load session"), 1);
  child->FailSave = true;
  EXPECT_EQ(ErrorOf([&] { top.SaveSessionOptions(); }), "Can not save session");
  EXPECT_EQ(log.Count("[error]", "Class: TChild.SaveSessionOptions, disk full"), 1);

  // Validation stops at the first that fails.
  child->Valid = false;
  EXPECT_FALSE(top.Validate());
  child->Valid = true;
  EXPECT_TRUE(top.Validate());

  // A controller with sub-controllers must attach them itself.
  CheckController lazy(a, "TLazy");
  lazy.Add(std::make_unique<CheckController>(b, "TSub"));
  // The message names the class returned by ClassName, here TLazy.
  EXPECT_EQ(ErrorOf([&] { lazy.AttachUI(&package); }), "Should inherited InitUIForSubControllers for TLazy");
}

TEST(WizardFramework, DisplayControlsPostFromAWorkerThread) {
  QLabel label;
  QProgressBar bar;
  TQtTextControl text(&label);
  TQtProgressBar progress(&bar);
  // The setters run off the main thread; the values are stored at once, but the widgets change
  // only through queued events.
  std::thread worker([&] {
    text.SetText("12 rows");
    progress.SetMax(50);
    progress.SetPosition(20);
  });
  worker.join();
  // Read back at once; shown once the window's thread runs its events.
  EXPECT_EQ(text.Text(), "12 rows");
  EXPECT_EQ(progress.Position(), 20);
  EXPECT_NE(label.text(), "12 rows");
  QCoreApplication::processEvents();
  EXPECT_EQ(label.text(), "12 rows");
  EXPECT_EQ(bar.maximum(), 50);
  EXPECT_EQ(bar.value(), 20);
}

}  // namespace
}  // namespace rowspill::test
