/*
 * Builds a five-page modal wizard on a QStackedWidget whose page indexes equal the TPage values,
 * and turns its fields into one TScheduledTask. The Back and Next buttons go through Back() and
 * Next(), which change pages only through ShowPage(). Every page change, and every edit of the
 * name, the kind list or the trigger panel, ends in UpdateButtons(), which asks CanGoNext()
 * whether the current page is complete. KindOfEntry() and EntryOfKind() convert between list rows
 * and trigger kinds, and the properties dialog uses them too. The scheduler is read on the name
 * page and written only when Next() runs on the Finish page.
 */
#include "ui/scheduler/NewTaskWizard.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "batch/BatchOptions.h"
#include "ui/UiTools.h"
#include "ui/scheduler/TriggerPanel.h"

namespace rowspill {

namespace {

// The list entries in the order the wizard has always shown them.
const char* const kKindEntries[] = {"One time only",
                                    "Daily",
                                    "Weekly",
                                    "Monthly",
                                    "Wen my computer starts",
                                    "When I log on",
                                    "Wnen Idle",
                                    "On connection to user session",
                                    "On disconnect from user session",
                                    "On workstation lock",
                                    "On workstation unlock"};

// Creates an empty line edit whose object name is `name`, so the field can be looked up by that
// name.
QLineEdit* Edit(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

// An edit with a browse button for a file or a folder.
QWidget* WithBrowse(QLineEdit* edit, bool folder, QWidget* parent) {
  // The edit and its "..." button share one zero-margin row, so the pair lines up with the plain
  // edits in a form.
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* browse = new QToolButton(box);
  browse->setText("...");
  row->addWidget(edit);
  row->addWidget(browse);
  // The edit is the connection's context, so the lambda is dropped together with the edit. The
  // file dialog opens at the edit's current text, and a cancelled dialog returns an empty string,
  // which leaves the text unchanged.
  QObject::connect(browse, &QToolButton::clicked, edit, [edit, folder] {
    const QString chosen = folder ? QFileDialog::getExistingDirectory(edit, "Work Dir", edit->text())
                                  : QFileDialog::getOpenFileName(edit, "Application", edit->text());
    if (!chosen.isEmpty()) edit->setText(chosen);
  });
  return box;
}

// Page title: the widget's own font, made bold and scaled by 1.2, so a 10 pt font becomes 12 pt.
QLabel* Heading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.2);
  l->setFont(f);
  return l;
}

}  // namespace

// Rows 0 to 3 give the kind of the same value, and from row 4 on one is added, so row 4 gives kind
// 5 and row 10 gives kind 11. The arithmetic never yields value 4; the by-week-day monthly kind
// comes only from row 3 with `monthlyByWeekDay` set.
TTriggerKind TNewTaskWizard::KindOfEntry(int row, bool monthlyByWeekDay) {
  if (row == 3 && monthlyByWeekDay) return TTriggerKind::MonthlyDow;
  return static_cast<TTriggerKind>(row < 4 ? row : row + 1);
}

// Undoes KindOfEntry(): values 0 to 3 map to the same row, 4 folds onto row 3, and higher values
// drop by one, so kind 7 gives row 6.
int TNewTaskWizard::EntryOfKind(TTriggerKind kind) {
  const int k = static_cast<int>(kind);
  return k <= 3 ? k : k == 4 ? 3 : k - 1;
}

// Copies the fixed captions in list order, so the properties dialog's combo rows line up with this
// wizard's rows and with KindOfEntry().
QStringList TNewTaskWizard::KindEntries() {
  QStringList entries;
  for (const char* e : kKindEntries) entries << e;
  return entries;
}

// Pages must be added in TPage order, because Page() and ShowPage() use the stack index as the
// enum value. The trigger details page is built inline around a TTriggerPanel.
TNewTaskWizard::TNewTaskWizard(TTaskScheduler& scheduler, const QString& program, QWidget* parent)
    : QDialog(parent), scheduler_(scheduler) {
  setObjectName("NewTaskWizard");
  setWindowTitle("Scheduled task wizard");
  pages_ = new QStackedWidget(this);
  pages_->addWidget(CustomDataPage());
  pages_->addWidget(TaskNamePage());
  auto* details = new QWidget(this);
  pnlTrigger = new TTriggerPanel(details);
  auto* detailsLayout = new QVBoxLayout(details);
  detailsLayout->addWidget(Heading("Trigger Details", details));
  detailsLayout->addWidget(pnlTrigger, 1);
  pages_->addWidget(details);
  pages_->addWidget(AccountPage());
  pages_->addWidget(FinishPage());
  // This runs after CustomDataPage() has created the edit. An empty `program` falls back to the
  // running program's path.
  edtApplication->setText(program.isEmpty() ? Q(RunningProgramPath()) : program);

  btnBack = new QPushButton("< &Back", this);
  btnBack->setObjectName("btnBack");
  btnNext = new QPushButton("&Next >", this);
  btnNext->setObjectName("btnNext");
  btnNext->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  // The buttons call Back() and Next(), so a press applies the same checks as a direct call.
  connect(btnBack, &QPushButton::clicked, this, [this] { Back(); });
  connect(btnNext, &QPushButton::clicked, this, [this] { Next(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Each of these edits can change CanGoNext()'s answer, so each one re-evaluates the buttons and
  // the kind note.
  connect(edtTaskName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(lbTriggerKind, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(pnlTrigger, &TTriggerPanel::Changed, this, [this] { UpdateButtons(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addSpacing(fontMetrics().horizontalAdvance('x') * 2);
  buttons->addWidget(btnCancel);
  auto* top = new QVBoxLayout(this);
  top->addWidget(pages_, 1);
  top->addLayout(buttons);
  // The size is in font units, 80 'x' widths by 26 line heights, so the wizard scales with the
  // font.
  setMinimumSize(fontMetrics().horizontalAdvance('x') * 80, fontMetrics().height() * 26);
  // On the first page CanGoNext() always returns true, so Next starts enabled and Back disabled.
  ShowPage(CustomData);
}

// The creator defaults to the current user name. The comment field starts with a prompt text,
// which is stored as written unless the user replaces it.
QWidget* TNewTaskWizard::CustomDataPage() {
  auto* page = new QWidget(this);
  edtApplication = Edit("edtApplication", page);
  edtParameters = Edit("edtParameters", page);
  edtWorkDir = Edit("edtWorkDir", page);
  edtCreator = Edit("edtCreator", page);
  edtCreator->setText(Q(CurrentUserName()));
  edtComments = Edit("edtComments", page);
  edtComments->setText("Type your comments here...");
  auto* form = new QFormLayout;
  form->addRow("Application:", WithBrowse(edtApplication, false, page));
  form->addRow("Parameters:", edtParameters);
  form->addRow("Work Dir:", WithBrowse(edtWorkDir, true, page));
  form->addRow("Creator:", edtCreator);
  form->addRow("Comments:", edtComments);
  auto* top = new QVBoxLayout(page);
  top->addWidget(Heading("Custom Data", page));
  top->addLayout(form);
  top->addStretch();
  return page;
}

// Each row's support is checked with the by-date reading of row 3. Unsupported rows stay
// selectable, but they are greyed, get "  (not available)" appended and carry the scheduler's
// reason as their tooltip; CanGoNext() then refuses them.
QWidget* TNewTaskWizard::TaskNamePage() {
  auto* page = new QWidget(this);
  edtTaskName = Edit("edtTaskName", page);
  lbTriggerKind = new QListWidget(page);
  lbTriggerKind->setObjectName("lbTriggerKind");
  for (int row = 0; row < static_cast<int>(std::size(kKindEntries)); ++row) {
    auto* item = new QListWidgetItem(kKindEntries[row], lbTriggerKind);
    const TTriggerSupport support = scheduler_.TriggerSupport(KindOfEntry(row, false));
    if (!support.Available) {
      item->setText(item->text() + "  (not available)");
      item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
      item->setToolTip(Q(support.Reason));
    }
  }
  // UpdateButtons() fills this note with the reason when the chosen kind is unsupported.
  lblKindNote = new QLabel(page);
  lblKindNote->setObjectName("lblKindNote");
  lblKindNote->setWordWrap(true);
  auto* top = new QVBoxLayout(page);
  top->addWidget(Heading("Task Name", page));
  top->addWidget(new QLabel("Type a name for this task:", page));
  top->addWidget(edtTaskName);
  top->addWidget(new QLabel("Perform this task:", page));
  top->addWidget(lbTriggerKind, 1);
  top->addWidget(lblKindNote);
  return page;
}

// The account is the current user and cannot be edited, so CanGoNext() fails on this page only
// when that name is blank.
QWidget* TNewTaskWizard::AccountPage() {
  auto* page = new QWidget(this);
  edtAccount = Edit("edtAccount", page);
  edtAccount->setText(Q(CurrentUserName()));
  edtAccount->setReadOnly(true);
  auto* note = new QLabel(
      "The task runs from this user's crontab with this user's rights, so no password is asked for or stored.", page);
  note->setWordWrap(true);
  auto* form = new QFormLayout;
  form->addRow("Account name:", edtAccount);
  auto* top = new QVBoxLayout(page);
  top->addWidget(Heading("Account Info", page));
  top->addLayout(form);
  top->addWidget(note);
  top->addStretch();
  return page;
}

// Both labels start empty. ShowPage(Finish) fills them from Task() each time the page is shown, so
// they reflect edits made after going back.
QWidget* TNewTaskWizard::FinishPage() {
  auto* page = new QWidget(this);
  lblFinishName = new QLabel(page);
  lblFinishName->setObjectName("lblFinishName");
  lblFinishSchedule = new QLabel(page);
  lblFinishSchedule->setObjectName("lblFinishSchedule");
  lblFinishSchedule->setWordWrap(true);
  auto* top = new QVBoxLayout(page);
  top->addWidget(Heading("Finish", page));
  top->addWidget(new QLabel("The task will be scheduled as:", page));
  top->addWidget(lblFinishName);
  top->addWidget(lblFinishSchedule);
  top->addStretch();
  return page;
}

// This cast is valid only because the pages were added in TPage order.
TNewTaskWizard::TPage TNewTaskWizard::Page() const { return static_cast<TPage>(pages_->currentIndex()); }

int TNewTaskWizard::ChosenEntry() const { return lbTriggerKind->currentRow(); }

// Name, application and work dir are trimmed, while parameters, creator and comment are kept
// exactly as typed. With no row chosen, row 0 is used.
TScheduledTask TNewTaskWizard::Task() const {
  TScheduledTask t;
  t.Name = S(edtTaskName->text().trimmed());
  t.ApplicationName = S(edtApplication->text().trimmed());
  t.Parameters = S(edtParameters->text());
  t.WorkingDirectory = S(edtWorkDir->text().trimmed());
  t.Creator = S(edtCreator->text());
  t.Comment = S(edtComments->text());
  const int entry = ChosenEntry();
  const TTriggerKind kind = KindOfEntry(std::max(entry, 0), false);
  // Kinds up to MonthlyDow in enum order have a details page, so the panel's trigger is taken
  // whole. For the other kinds, the trigger of a fresh TScheduledTask gets only a kind and a begin
  // date.
  if (kind <= TTriggerKind::MonthlyDow) {
    t.Trigger = pnlTrigger->Trigger();
  } else {
    // Kinds without details start now, from today.
    t.Trigger.Kind = kind;
    const QDate today = QDate::currentDate();
    t.Trigger.BeginYear = today.year();
    t.Trigger.BeginMonth = today.month();
    t.Trigger.BeginDay = today.day();
  }
  return t;
}

// CustomData and Finish have no condition; the other pages each need their own fields filled.
bool TNewTaskWizard::CanGoNext() const {
  switch (Page()) {
    // This needs a current row, a non-blank trimmed name and a kind the scheduler supports; a name
    // of only spaces keeps Next disabled.
    case TaskName: {
      const int entry = ChosenEntry();
      return entry >= 0 && !edtTaskName->text().trimmed().isEmpty() &&
             scheduler_.TriggerSupport(KindOfEntry(entry, false)).Available;
    }
    case TriggerDetails:
      return pnlTrigger->Complete();
    case AccountInfo:
      return !edtAccount->text().trimmed().isEmpty();
    default:
      return true;
  }
}

// Back is disabled only on the first page, and Next reads "&Finish" on the last page. The kind
// note is recomputed whatever page is shown.
void TNewTaskWizard::UpdateButtons() {
  btnBack->setEnabled(Page() != CustomData);
  btnNext->setText(Page() == Finish ? "&Finish" : "&Next >");
  btnNext->setEnabled(CanGoNext());
  const int entry = ChosenEntry();
  // With no row chosen, a default-constructed support value is used, so the scheduler is never
  // asked about row -1.
  const TTriggerSupport support =
      entry >= 0 ? scheduler_.TriggerSupport(KindOfEntry(entry, false)) : TTriggerSupport{};
  lblKindNote->setText(support.Available ? QString() : "Not available here: " + Q(support.Reason));
}

// Switches the stack, refreshes the Finish summary when entering that page, and always ends with
// UpdateButtons().
void TNewTaskWizard::ShowPage(TPage page) {
  pages_->setCurrentIndex(page);
  if (page == Finish) {
    const TScheduledTask t = Task();
    lblFinishName->setText(Q(t.Name));
    lblFinishSchedule->setText(Q(ScheduleText(t.Trigger)));
  }
  UpdateButtons();
}

// CanGoNext() is repeated here, so a direct call cannot skip a page's checks.
void TNewTaskWizard::Next() {
  if (!CanGoNext()) return;
  switch (Page()) {
    case CustomData:
      ShowPage(TaskName);
      break;
    case TaskName: {
      // The name is trimmed the same way as in Task(), so the duplicate check looks up the name
      // that will be saved.
      const std::string name = S(edtTaskName->text().trimmed());
      try {
        // The scheduler is re-read first, so the duplicate check sees tasks added elsewhere since
        // the last read. If the read fails, the error is shown and the wizard stays on this page.
        scheduler_.Refresh();
      } catch (const std::exception& e) {
        ErrorMessage(this, Q(e.what()));
        return;
      }
      // An existing name needs the user's consent. Declining stays on this page; accepting moves
      // on, and nothing is written until Finish.
      if (scheduler_.FindTask(name) &&
          !ConfirmMessage(this, Q("A task with the name " + name + " already exists.  Do you want to replace it?")))
        return;
      // ChosenEntry() is at least 0 here, because CanGoNext() has just required it.
      const TTriggerKind kind = KindOfEntry(ChosenEntry(), false);
      if (kind <= TTriggerKind::MonthlyDow) {
        // Only the kind of the panel's trigger is overwritten, so dates and times already entered
        // survive going back. Row 3 always sets the value-3 kind here, which replaces a
        // by-week-day choice made earlier in the panel.
        TTaskTrigger t = pnlTrigger->Trigger();
        t.Kind = kind;
        pnlTrigger->SetTrigger(t);
        ShowPage(TriggerDetails);
      } else {
        // Kinds without details skip the trigger page, and Back() mirrors this skip.
        ShowPage(AccountInfo);
      }
      break;
    }
    case TriggerDetails:
      ShowPage(AccountInfo);
      break;
    case AccountInfo:
      ShowPage(Finish);
      break;
    case Finish:
      // If saving fails, the wizard stays on Finish and Saved() remains false. Only a successful
      // save sets it and closes the dialog.
      try {
        scheduler_.SaveTask(Task());
      } catch (const std::exception& e) {
        ErrorMessage(this, Q(e.what()));
        return;
      }
      saved_ = true;
      accept();
      break;
  }
}

void TNewTaskWizard::Back() {
  switch (Page()) {
    case CustomData:
      break;
    case TaskName:
      ShowPage(CustomData);
      break;
    case TriggerDetails:
      ShowPage(TaskName);
      break;
    case AccountInfo:
      // Returns to the page Next() came from, using the same kind test as Next() and Task().
      ShowPage(KindOfEntry(ChosenEntry(), false) <= TTriggerKind::MonthlyDow ? TriggerDetails : TaskName);
      break;
    case Finish:
      ShowPage(AccountInfo);
      break;
  }
}

}  // namespace rowspill
