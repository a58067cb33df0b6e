// The details of a time-based trigger, one page per kind as the new-task
// wizard and the properties dialog show them: start time and date (one
// time only); start time, date and "Every d&ay" or "&Every" n "days"
// (daily); start time, "Every" n "weeks" and the week days (weekly); start
// time and either "&Day" n or "T&he" week and week day, with the months
// under "of the month(s):" (monthly).
#pragma once

#include <QWidget>

#include "batch/TaskScheduler.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace rowspill {

class TTriggerPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TTriggerPanel(QWidget* parent = nullptr);

  // Shows the page of the kind (monthly for both monthly kinds) with the
  // trigger's values; other kinds show an empty page.
  void SetTrigger(const TTaskTrigger& trigger);
  // The trigger of the shown kind with the values on its page; the monthly
  // page gives MonthlyDow when "T&he" is chosen.
  TTaskTrigger Trigger() const;
  // Whether the page is complete: a week day for weekly, a month for
  // monthly.
  bool Complete() const;

 signals:
  void Changed();

 private:
  QWidget* OncePage();
  QWidget* DailyPage();
  QWidget* WeeklyPage();
  QWidget* MonthlyPage();
  QTimeEdit* TimeEdit(const QString& name);
  QDateEdit* DateEdit(const QString& name);

  TTriggerKind kind_ = TTriggerKind::Daily;
  QStackedWidget* pages_;
  QTimeEdit* edtOnceTime;
  QDateEdit* edtOnceDate;
  QTimeEdit* edtDailyTime;
  QDateEdit* edtDailyDate;
  QRadioButton* rbEveryDay;
  QRadioButton* rbEveryNDays;
  QSpinBox* seDays;
  QTimeEdit* edtWeeklyTime;
  QSpinBox* seWeeks;
  QCheckBox* cbWeekDay[7];
  QTimeEdit* edtMonthlyTime;
  QRadioButton* rbDay;
  QSpinBox* seMonthDay;
  QRadioButton* rbThe;
  QComboBox* cbWeekOfMonth;
  QComboBox* cbMonthWeekDay;
  QCheckBox* cbMonth[12];
  // The begin date of a trigger that shows none (weekly, monthly) is kept.
  TTaskTrigger shown_;
};

}  // namespace rowspill
