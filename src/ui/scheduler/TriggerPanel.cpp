/*
 * Builds a stack of pages, one per trigger kind, and converts between a TTaskTrigger and the
 * controls on those pages. SetTrigger spreads one trigger's fields over the controls of every page
 * and picks the page for its kind. Trigger reads back only the current page, starting from the
 * copy kept in shown_, so fields that page does not show pass through unchanged. Complete builds
 * the trigger through Trigger and checks it. The week-day and month check boxes, and each
 * SetTrigger call, emit Changed so an owner can check Complete again.
 */
#include "ui/scheduler/TriggerPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace rowspill {

namespace {

// Bit order: Sunday is 1, as the trigger masks count.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Index m is bit m of the Months mask, January being bit 0, as SetTrigger and Trigger read and
// build it.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Keeps the widgets packed at the left by adding a trailing stretch; the grid that receives the
// returned layout through addLayout takes ownership of it.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* w : widgets) row->addWidget(w);
  row->addStretch();
  return row;
}

// The minimum of 1 means an interval or a day of the month can never be entered as zero.
QSpinBox* Spin(const QString& name, int max, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(1, max);
  return s;
}

// A trigger whose begin fields do not form a valid date (all zeros, for example) shows today
// instead.
QDate DateOf(const TTaskTrigger& t) {
  const QDate d(t.BeginYear, t.BeginMonth, t.BeginDay);
  return d.isValid() ? d : QDate::currentDate();
}

}  // namespace

// The page indices follow the addWidget order: 0 one time only, 1 daily, 2 weekly, 3 monthly, 4
// empty. SetTrigger and Trigger both depend on this order.
TTriggerPanel::TTriggerPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("TriggerPanel");
  pages_ = new QStackedWidget(this);
  pages_->addWidget(OncePage());
  pages_->addWidget(DailyPage());
  pages_->addWidget(WeeklyPage());
  pages_->addWidget(MonthlyPage());
  pages_->addWidget(new QWidget(this));
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(pages_);
  // The starting trigger has Monday checked (bit 1 of WeekDays), day 1 of the month and all twelve
  // months (0xFFF sets bits 0 to 11). Every other field keeps TTaskTrigger's defaults.
  TTaskTrigger t;
  t.WeekDays = 2;
  t.MonthDays = 1;
  t.Months = 0xFFF;
  SetTrigger(t);
}

QTimeEdit* TTriggerPanel::TimeEdit(const QString& name) {
  auto* e = new QTimeEdit(this);
  e->setObjectName(name);
  e->setDisplayFormat("HH:mm");
  return e;
}

QDateEdit* TTriggerPanel::DateEdit(const QString& name) {
  auto* e = new QDateEdit(this);
  e->setObjectName(name);
  e->setDisplayFormat("yyyy-MM-dd");
  e->setCalendarPopup(true);
  return e;
}

QWidget* TTriggerPanel::OncePage() {
  auto* page = new QWidget(this);
  edtOnceTime = TimeEdit("edtOnceTime");
  edtOnceDate = DateEdit("edtOnceDate");
  auto* form = new QGridLayout(page);
  form->addWidget(new QLabel("Start time:", page), 0, 0);
  form->addWidget(edtOnceTime, 0, 1);
  form->addWidget(new QLabel("Start date:", page), 1, 0);
  form->addWidget(edtOnceDate, 1, 1);
  form->setColumnStretch(2, 1);
  form->setRowStretch(2, 1);
  return page;
}

QWidget* TTriggerPanel::DailyPage() {
  auto* page = new QWidget(this);
  edtDailyTime = TimeEdit("edtDailyTime");
  edtDailyDate = DateEdit("edtDailyDate");
  // The button group makes the two choices exclusive. Only rbEveryNDays drives whether seDays is
  // enabled.
  rbEveryDay = new QRadioButton("Every d&ay", page);
  rbEveryDay->setObjectName("rbEveryDay");
  rbEveryNDays = new QRadioButton("&Every", page);
  rbEveryNDays->setObjectName("rbEveryNDays");
  seDays = Spin("seDays", 365, page);
  auto* group = new QButtonGroup(page);
  group->addButton(rbEveryDay);
  group->addButton(rbEveryNDays);
  auto* form = new QGridLayout(page);
  form->addWidget(new QLabel("Start time:", page), 0, 0);
  form->addWidget(edtDailyTime, 0, 1);
  form->addWidget(new QLabel("Start date:", page), 1, 0);
  form->addWidget(edtDailyDate, 1, 1);
  form->addWidget(rbEveryDay, 2, 0, 1, 2);
  form->addLayout(Row({rbEveryNDays, seDays, new QLabel("days", page)}), 3, 0, 1, 3);
  form->setColumnStretch(2, 1);
  form->setRowStretch(4, 1);
  connect(rbEveryNDays, &QRadioButton::toggled, seDays, &QWidget::setEnabled);
  return page;
}

QWidget* TTriggerPanel::WeeklyPage() {
  auto* page = new QWidget(this);
  edtWeeklyTime = TimeEdit("edtWeeklyTime");
  seWeeks = Spin("seWeeks", 52, page);
  auto* form = new QGridLayout(page);
  form->addWidget(new QLabel("Start time:", page), 0, 0);
  form->addWidget(edtWeeklyTime, 0, 1);
  form->addLayout(Row({new QLabel("Every", page), seWeeks, new QLabel("weeks on:", page)}), 1, 0, 1, 3);
  auto* days = new QGridLayout;
  // Monday first, as a working week reads.
  for (int i = 0; i < 7; ++i) {
    // Maps display position i to a day bit. Position 0 gives bit 1 (Monday), position 5 gives bit
    // 6 (Saturday) and position 6 gives bit 0 (Sunday). cbWeekDay therefore stays indexed by mask
    // bit while Sunday is shown last.
    const int bit = (i + 1) % 7;
    cbWeekDay[bit] = new QCheckBox(kDays[bit], page);
    cbWeekDay[bit]->setObjectName(QString("cb") + kDays[bit]);
    // Four boxes per row: positions 0 to 3 fill the first row and positions 4 to 6 fill the
    // second.
    days->addWidget(cbWeekDay[bit], i / 4, i % 4);
    connect(cbWeekDay[bit], &QCheckBox::toggled, this, &TTriggerPanel::Changed);
  }
  form->addLayout(days, 2, 0, 1, 3);
  form->setColumnStretch(2, 1);
  form->setRowStretch(3, 1);
  return page;
}

QWidget* TTriggerPanel::MonthlyPage() {
  auto* page = new QWidget(this);
  edtMonthlyTime = TimeEdit("edtMonthlyTime");
  rbDay = new QRadioButton("&Day", page);
  rbDay->setObjectName("rbDay");
  seMonthDay = Spin("seMonthDay", 31, page);
  rbThe = new QRadioButton("T&he", page);
  rbThe->setObjectName("rbThe");
  cbWeekOfMonth = new QComboBox(page);
  cbWeekOfMonth->setObjectName("cbWeekOfMonth");
  // Entry i stands for WeekOfMonth i + 1; SetTrigger and Trigger convert in both directions.
  cbWeekOfMonth->addItems({"First", "Second", "Third", "Forth", "Last"});
  cbMonthWeekDay = new QComboBox(page);
  cbMonthWeekDay->setObjectName("cbMonthWeekDay");
  // Entry index equals the WeekDays bit, with Sunday at 0.
  for (const char* d : kDays) cbMonthWeekDay->addItem(d);
  auto* group = new QButtonGroup(page);
  group->addButton(rbDay);
  group->addButton(rbThe);
  connect(rbDay, &QRadioButton::toggled, seMonthDay, &QWidget::setEnabled);
  connect(rbThe, &QRadioButton::toggled, cbWeekOfMonth, &QWidget::setEnabled);
  connect(rbThe, &QRadioButton::toggled, cbMonthWeekDay, &QWidget::setEnabled);
  auto* months = new QGroupBox("of the month(s):", page);
  auto* grid = new QGridLayout(months);
  for (int m = 0; m < 12; ++m) {
    cbMonth[m] = new QCheckBox(kMonths[m], months);
    cbMonth[m]->setObjectName(QString("cb") + kMonths[m]);
    grid->addWidget(cbMonth[m], m / 4, m % 4);
    connect(cbMonth[m], &QCheckBox::toggled, this, &TTriggerPanel::Changed);
  }
  auto* form = new QGridLayout(page);
  form->addWidget(new QLabel("Start time:", page), 0, 0);
  form->addWidget(edtMonthlyTime, 0, 1);
  form->addLayout(Row({rbDay, seMonthDay}), 1, 0, 1, 3);
  form->addLayout(Row({rbThe, cbWeekOfMonth, cbMonthWeekDay}), 2, 0, 1, 3);
  form->addWidget(months, 3, 0, 1, 3);
  form->setColumnStretch(2, 1);
  form->setRowStretch(4, 1);
  return page;
}

void TTriggerPanel::SetTrigger(const TTaskTrigger& t) {
  kind_ = t.Kind;
  shown_ = t;
  const QTime time(t.StartHour, t.StartMinute);
  for (QTimeEdit* e : {edtOnceTime, edtDailyTime, edtWeeklyTime, edtMonthlyTime}) e->setTime(time);
  edtOnceDate->setDate(DateOf(t));
  edtDailyDate->setDate(DateOf(t));
  // A DayInterval of 0 or 1 both read as every day. In that case the spin box shows 2 as the
  // starting value for the other choice.
  const bool everyDay = t.DayInterval <= 1;
  rbEveryDay->setChecked(everyDay);
  rbEveryNDays->setChecked(!everyDay);
  seDays->setValue(everyDay ? 2 : t.DayInterval);
  seDays->setEnabled(!everyDay);
  // The spin box cannot show 0, so an interval below 1 is shown as 1.
  seWeeks->setValue(std::max(1, t.WeekInterval));
  for (int d = 0; d < 7; ++d) cbWeekDay[d]->setChecked(t.WeekDays & (1 << d));
  const bool byWeekDay = t.Kind == TTriggerKind::MonthlyDow;
  rbDay->setChecked(!byWeekDay);
  rbThe->setChecked(byWeekDay);
  seMonthDay->setEnabled(!byWeekDay);
  cbWeekOfMonth->setEnabled(byWeekDay);
  cbMonthWeekDay->setEnabled(byWeekDay);
  // Finds the lowest set bit among day bits 0 to 29, stopping at 31 if none is set. For example,
  // MonthDays 0x10 (bit 4) gives day 5. A mask of 0 shows day 1.
  int day = 1;
  while (day < 31 && !(t.MonthDays & (1 << (day - 1)))) ++day;
  seMonthDay->setValue(t.MonthDays ? day : 1);
  // A WeekOfMonth outside 1 to 5 is shown as the nearest entry.
  cbWeekOfMonth->setCurrentIndex(std::clamp(t.WeekOfMonth, 1, 5) - 1);
  // Finds the lowest set week-day bit among bits 0 to 5, or 6 if none is set. The result is used
  // only for MonthlyDow; other kinds show Monday (entry 1).
  int wd = 0;
  while (wd < 6 && !(t.WeekDays & (1 << wd))) ++wd;
  cbMonthWeekDay->setCurrentIndex(byWeekDay ? wd : 1);
  for (int m = 0; m < 12; ++m) cbMonth[m]->setChecked(t.Months & (1 << m));
  // Both monthly kinds share page 3. Any kind not listed gets the empty page.
  switch (t.Kind) {
    case TTriggerKind::Once: pages_->setCurrentIndex(0); break;
    case TTriggerKind::Daily: pages_->setCurrentIndex(1); break;
    case TTriggerKind::Weekly: pages_->setCurrentIndex(2); break;
    case TTriggerKind::MonthlyDate:
    case TTriggerKind::MonthlyDow: pages_->setCurrentIndex(3); break;
    default: pages_->setCurrentIndex(4); break;
  }
  emit Changed();
}

TTaskTrigger TTriggerPanel::Trigger() const {
  // Starting from shown_ keeps fields the current page does not edit, such as the months when the
  // weekly page is current.
  TTaskTrigger t = shown_;
  auto setTime = [&t](const QTimeEdit* e) {
    t.StartHour = e->time().hour();
    t.StartMinute = e->time().minute();
  };
  auto setDate = [&t](const QDate& d) {
    t.BeginYear = d.year();
    t.BeginMonth = d.month();
    t.BeginDay = d.day();
  };
  switch (pages_->currentIndex()) {
    case 0:
      t.Kind = TTriggerKind::Once;
      setTime(edtOnceTime);
      setDate(edtOnceDate->date());
      break;
    case 1:
      t.Kind = TTriggerKind::Daily;
      setTime(edtDailyTime);
      setDate(edtDailyDate->date());
      // Every day is stored as interval 1.
      t.DayInterval = rbEveryDay->isChecked() ? 1 : seDays->value();
      break;
    case 2:
      t.Kind = TTriggerKind::Weekly;
      setTime(edtWeeklyTime);
      t.WeekInterval = seWeeks->value();
      // The week-day mask is rebuilt from the boxes, so a weekly trigger with nothing checked
      // gives 0.
      t.WeekDays = 0;
      for (int d = 0; d < 7; ++d)
        if (cbWeekDay[d]->isChecked()) t.WeekDays |= 1 << d;
      break;
    case 3:
      setTime(edtMonthlyTime);
      t.Months = 0;
      for (int m = 0; m < 12; ++m)
        if (cbMonth[m]->isChecked()) t.Months |= 1 << m;
      // Only one of the two fields is overwritten, with a single bit. Third and Friday give
      // WeekOfMonth 3 and WeekDays 1 << 5 = 32. Day 5 gives MonthDays 1 << 4 = 16.
      if (rbThe->isChecked()) {
        t.Kind = TTriggerKind::MonthlyDow;
        t.WeekOfMonth = cbWeekOfMonth->currentIndex() + 1;
        t.WeekDays = 1 << cbMonthWeekDay->currentIndex();
      } else {
        t.Kind = TTriggerKind::MonthlyDate;
        t.MonthDays = 1 << (seMonthDay->value() - 1);
      }
      break;
    // The empty page changes nothing, so the kind and fields come back as last set.
    default:
      break;
  }
  // Weekly and monthly triggers begin on the day they are made, unless
  // they had a begin date already.
  if (t.BeginYear == 0) setDate(QDate::currentDate());
  return t;
}

bool TTriggerPanel::Complete() const {
  // Checks the trigger exactly as Trigger would return it. A weekly trigger needs at least one day
  // and a monthly trigger at least one month. One-time, daily and other kinds always count as
  // complete.
  const TTaskTrigger t = Trigger();
  if (t.Kind == TTriggerKind::Weekly) return t.WeekDays != 0;
  if (t.Kind == TTriggerKind::MonthlyDate || t.Kind == TTriggerKind::MonthlyDow) return t.Months != 0;
  return true;
}

}  // namespace rowspill
