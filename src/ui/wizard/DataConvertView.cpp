/*
 * Keeps a view's registered connections so they can be cut and remade as a group. Disabling
 * disconnects each one and marks the view; enabling reconnects only those whose control still
 * exists. Destruction disconnects them all.
 */
#include "ui/wizard/DataConvertView.h"

namespace rowspill {

TDataConvertView::~TDataConvertView() {
  for (TRegistered& r : events_) QObject::disconnect(r.Connection);
}

std::vector<std::string> TDataConvertView::RegisteredEvents() const {
  std::vector<std::string> keys;
  for (const TRegistered& r : events_) keys.push_back(r.Key);
  return keys;
}

void TDataConvertView::DisableEvents() {
  if (eventsDisabled_) return;
  for (TRegistered& r : events_) {
    QObject::disconnect(r.Connection);
    r.Connection = QMetaObject::Connection();
  }
  eventsDisabled_ = true;
}

void TDataConvertView::EnableEvents() {
  if (!eventsDisabled_) return;
  for (TRegistered& r : events_)
    if (r.Control) r.Connection = r.Connect();
  eventsDisabled_ = false;
}

void TDataConvertView::Changed(QObject* sender) {
  if (OnChange) OnChange(sender);
}

}  // namespace rowspill
