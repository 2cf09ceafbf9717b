#pragma once
// TacCtrlAdapter, the control adapter (Windows): hands the child controls of a skinned form to the
// control hooks. A form skinner makes one when its skin becomes active and asks it to walk the
// form. Each windowed control whose class name stands in one of the skin manager's class lists
// (`ThirdParty`) gets an item with skin data of its own and the handler of that list's kind, made
// through the handler table (HandlerKinds.h: a kind nobody registered gets nothing); speed buttons
// go the graphic road (kind 17) and plain labels are only recoloured. The form skinner's
// `OnSkinItem` may refuse a control or name its section. Nothing runs unless the manager's
// SkinningRules hold srThirdParty.
//
// Lifetime: the adapter owns its items, each item its skin data and its handler. Freeing an item
// frees the handler, which gives the control its window procedure back. A handler that let go of
// its window (the window was destroyed) keeps its item until the next walk purges it or the control
// is adapted again. Main thread only.

#include <memory>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/core/Messages.h"
#include "platform/ui/windows/Controls.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/windows/adapter/HandlerKinds.h"
#include "skin/windows/provider/FormSkinnerSlots.h"

namespace tervane {

class TacCtrlAdapter;
class TsSkinProvider;

// What later code fills in, through a slot (null until then): the adapter a frame gets instead of
// an item.
using TacFrameAdapterFactory = void (*)(TControl* frame);
void SetFrameAdapterFactory(TacFrameAdapterFactory factory);

// The unit flags shared by all adapters: a walk runs; FreeAllItems runs.
bool AdapterWalkBusy();
bool AdapterFreeBusy();

// One adapted control: its skin data (control kind 227, the default manager) and its handler.
class TacAdapterItem {
 public:
  TacAdapterItem(TacCtrlAdapter& adapter, TControl* control);
  virtual ~TacAdapterItem();
  TacAdapterItem(const TacAdapterItem&) = delete;
  TacAdapterItem& operator=(const TacAdapterItem&) = delete;

  // `AttachHandler`: makes the handler of the first kind whose list names the control's class.
  virtual void AttachHandler(TControl* control);

  TControl* Control = nullptr;  // not owned; compared only once its handler let go
  std::unique_ptr<TsCommonData> SkinData;
  TacCtrlAdapter* ControlAdapter = nullptr;
  AnsiString Section;  // the section proposed for the control (possibly empty)
  TacAdaptedHandlerPtr Handler;
};

class TacCtrlAdapter : public TacControlAdapterSlot {
 public:
  explicit TacCtrlAdapter(TsSkinProvider& formSkinner);
  ~TacCtrlAdapter() override;

  // The slot's operations: the walk over the form, the test, one control with an empty proposal,
  // the message to every item.
  void AdaptChildren() override { AdaptChildren(nullptr); }
  bool CanAdapt(TControl* control) override { return CanAdaptComponent(control); }
  void AdaptControl(TControl* control) override { AdaptControlDefault(control); }
  void SendToItems(TMessage& message) override;

  // `AdaptChildren`: the walk over a container (null: the form skinner's form).
  void AdaptChildren(TWinControl* container) override;
  bool CanAdaptComponent(TComponent* component);
  void AdaptControlDefault(TControl* control) { AdaptControl(control, ProposedSection); }
  void AdaptControl(TControl* control, const AnsiString& proposedSection);
  void AdaptGraphicControl(TControl* control);

  Integer ItemCount() const { return static_cast<Integer>(windowItems_.size()); }
  TacAdapterItem* ItemAt(Integer index) const;
  // `EmptyResult`: no item (what a look-up that found none answers).
  TacAdapterItem* EmptyResult() const { return nullptr; }
  Integer GraphicItemCount() const { return static_cast<Integer>(graphicItems_.size()); }
  // Frees the item at the index, the last item taking its place; any other index does nothing.
  void DeleteItem(Integer index);
  // Frees every item whose handler is missing or let go of its window; the others keep their order.
  void PurgeDeadItems();
  void FreeAllItems();

  // The class-name lists of the form skinner's manager, null without one.
  const TacSkinManagerCore* ListsManager() const;
  // The first kind whose list in the form skinner's manager names the class (exact,
  // case-sensitive), -1 when none.
  Integer KindOf(const char* className) const;
  // The same in the lists of another manager.
  static Integer KindIn(const TacSkinManagerCore* manager, const char* className);

  TsSkinProvider& FormSkinner() const { return formSkinner_; }
  AnsiString ProposedSection;

 private:
  void Walk(TWinControl* container);
  bool AskSkinItem(TComponent* component, AnsiString& section);
  void Recolour(TControl* label);
  TacAdapterItem* FindItem(std::vector<std::unique_ptr<TacAdapterItem>>& items, TControl* control);

  TsSkinProvider& formSkinner_;
  std::vector<std::unique_ptr<TacAdapterItem>> windowItems_;
  std::vector<std::unique_ptr<TacAdapterItem>> graphicItems_;
};

}  // namespace tervane
