/*
 * Base controller logic for the nested controller tree. AttachUI must run before the load, save
 * and check walks, because it creates the view and attaches the sub-controllers. Loading goes
 * parent before children, and saving goes children before parent. Any failure in either walk is
 * logged with the class name and rethrown as a generic EConvertError.
 */
#include "ui/wizard/DataConvertController.h"

#include "base/Errors.h"
#include "services/Log.h"

namespace rowspill {

TDataConvertController::~TDataConvertController() = default;

// Only a controller without sub-controllers can use this base version; any controller that adds
// subs through AddSub must override it, or AttachUI throws.
void TDataConvertController::InitUIForSubControllers() {
  if (!SubControllers.empty())
    throw EConvertError("Should inherited InitUIForSubControllers for " + ClassName());
}

void TDataConvertController::AttachUI(TUIPackage* package) {
  // Package is set first because subclasses' CreateView reads it.
  Package = package;
  CreateView();
  // With no view, which is the default from CreateView, nothing at this level reports user edits.
  if (View) View->OnChange = [this](QObject* sender) { ViewChanged(sender); };
  InitUIForSubControllers();
}

void TDataConvertController::ViewChanged(QObject* sender) {
  SaveOwn();
  NotifyChange(sender);
}

void TDataConvertController::NotifyChange(QObject* sender) {
  // The top-level controller without a handler skips the model refresh too, although ViewChanged
  // has already saved.
  if (!OnChange) return;
  if (Model) Model->Refresh();
  OnChange(sender);
}

void TDataConvertController::SaveAndNotify() {
  SaveSessionOptions();
  NotifyChange(nullptr);
}

void TDataConvertController::LoadSessionOptions() {
  try {
    // The parent is loaded before its children.
    LoadOwn();
    for (TDataConvertController* sub : SubControllers) sub->LoadSessionOptions();
  } catch (const std::exception& e) {
    GlobalLog().Error("Class: " + ClassName() + ".LoadSessionOptions, " + e.what());
    // Only the log keeps the original message; the caller sees the generic text.
    throw EConvertError("Can not load session");
  }
}

void TDataConvertController::SaveSessionOptions() {
  try {
    // The order is reversed from loading: children first, then the parent's own fields.
    for (TDataConvertController* sub : SubControllers) sub->SaveSessionOptions();
    SaveOwn();
  } catch (const std::exception& e) {
    GlobalLog().Error("Class: " + ClassName() + ".SaveSessionOptions, " + e.what());
    throw EConvertError("Can not save session");
  }
}

bool TDataConvertController::Validate() {
  // The check stops at the first failure, so at most one view shows a message.
  if (View && !View->Validate()) return false;
  if (!ValidateOwn()) return false;
  for (TDataConvertController* sub : SubControllers)
    if (!sub->Validate()) return false;
  return true;
}

}  // namespace rowspill
