// TDataConvertController: joins one option object (the model) to one UI
// package through its view. Controllers nest: a change climbs from the
// control to the top-level controller, saving and refreshing on the way;
// loading and saving walk the tree downwards.
//
// Ownership: owns its view and the sub-controllers it adds with AddSub;
// the package and the model are not owned and must outlive it. Main
// thread only.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/DataConvertModel.h"
#include "model/SessionFiles.h"
#include "ui/wizard/DataConvertView.h"
#include "ui/wizard/UIPackage.h"

namespace rowspill {

class TDataConvertController : public TSessionController {
 public:
  using TChangeEvent = std::function<void(QObject* sender)>;
  TDataConvertController() = default;
  ~TDataConvertController() override;
  TDataConvertController(const TDataConvertController&) = delete;
  TDataConvertController& operator=(const TDataConvertController&) = delete;

  std::string ClassName() const override { return "TDataConvertController"; }

  TChangeEvent OnChange;
  TUIPackage* Package = nullptr;
  TDataConvertModel* Model = nullptr;
  std::unique_ptr<TDataConvertView> View;
  std::vector<TDataConvertController*> SubControllers;

  // Writes the view's contents into Model.
  virtual void SaveOwn() {}
  // Writes Model into the view.
  virtual void LoadOwn() {}
  virtual void CreateView() {}
  // Attaches the sub-controllers to the parts of Package; the base raises
  // "Should inherited InitUIForSubControllers for <class>" when there are
  // sub-controllers.
  virtual void InitUIForSubControllers();
  virtual bool ValidateOwn() { return true; }
  virtual void SetModel(TDataConvertModel* model) { Model = model; }

  // Package, CreateView, the view's OnChange -> ViewChanged, then
  // InitUIForSubControllers.
  void AttachUI(TUIPackage* package);
  // SaveOwn, then NotifyChange.
  void ViewChanged(QObject* sender);
  // Only with OnChange set: Model->Refresh, then OnChange.
  void NotifyChange(QObject* sender);
  void SaveAndNotify();
  // LoadOwn, then each sub-controller's; an error is logged
  // ("Class: <class>.LoadSessionOptions, <message>") and raised as "Can not
  // load session".
  void LoadSessionOptions() override;
  // Each sub-controller's, then SaveOwn; errors as above ("Can not save
  // session").
  void SaveSessionOptions() override;
  // The view's check, ValidateOwn, then each sub-controller's.
  bool Validate() override;

 protected:
  // Takes the sub-controller over, lists it and makes its changes climb
  // through ViewChanged.
  template <typename T>
  T* AddSub(std::unique_ptr<T> sub) {
    T* p = sub.get();
    p->OnChange = [this](QObject* s) { ViewChanged(s); };
    SubControllers.push_back(p);
    ownedSubs_.push_back(std::move(sub));
    return p;
  }

 private:
  std::vector<std::unique_ptr<TDataConvertController>> ownedSubs_;
};

}  // namespace rowspill
