// TDataConvertView: the control logic of one UI package: filling, reading,
// showing and hiding its controls, and the checks a user must pass before
// the wizard moves on. A view reports user edits through OnChange; edits
// made while loading do not count, because LoadOwn writes between
// DisableEvents and EnableEvents.
//
// Registered events are kept as (key, connector, connection): disabling
// disconnects our own connection only, so other listeners of the same
// signal keep working. Main thread only; the controls are not owned.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

namespace rowspill {

class TDataConvertView {
 public:
  using TChangeEvent = std::function<void(QObject* sender)>;
  virtual ~TDataConvertView();

  // True in the base; a failing view shows its message and focuses the
  // control concerned.
  virtual bool Validate() { return true; }

  TChangeEvent OnChange;
  bool EventsDisabled() const { return eventsDisabled_; }
  // "objectName.eventName" of every registered event, in order.
  std::vector<std::string> RegisteredEvents() const;

  // Connects `signal` of `control` so that it reports a change (or runs
  // `handler` instead, which decides itself whether to report).
  template <typename Control, typename Signal>
  void RegisterEvent(Control* control, const std::string& eventName, Signal signal,
                     std::function<void()> handler = nullptr) {
    TRegistered r;
    r.Key = control->objectName().toStdString() + "." + eventName;
    r.Control = control;
    QPointer<QObject> guard(control);
    r.Connect = [this, control, signal, handler, guard]() {
      return QObject::connect(control, signal, control, [this, handler, guard] {
        if (handler) {
          handler();
        } else {
          Changed(guard.data());
        }
      });
    };
    r.Connection = r.Connect();
    events_.push_back(std::move(r));
  }
  void DisableEvents();
  void EnableEvents();
  // Raises OnChange when it is set.
  void Changed(QObject* sender);

 private:
  struct TRegistered {
    std::string Key;
    QPointer<QObject> Control;
    std::function<QMetaObject::Connection()> Connect;
    QMetaObject::Connection Connection;
  };
  std::vector<TRegistered> events_;
  bool eventsDisabled_ = false;
};

// Loading between DisableEvents and EnableEvents, also when it fails.
class TEventsDisabled {
 public:
  // Nests: only the outermost guard turns the events back on, so a fill
  // inside a load stays quiet.
  explicit TEventsDisabled(TDataConvertView* view) : view_(view), was_(view && view->EventsDisabled()) {
    if (view_ && !was_) view_->DisableEvents();
  }
  ~TEventsDisabled() {
    if (view_ && !was_) view_->EnableEvents();
  }
  TEventsDisabled(const TEventsDisabled&) = delete;
  TEventsDisabled& operator=(const TEventsDisabled&) = delete;

 private:
  TDataConvertView* view_;
  bool was_;
};

}  // namespace rowspill
