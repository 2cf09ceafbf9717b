/*
 * Walks a form's components and controls, decides which can be skinned and gives each accepted one
 * an item that holds its skin data and handler. A control passes first the test, then the form
 * skinner's OnSkinItem, then the attaching of a handler from the table of kinds; a new item that
 * ends up without a handler is dropped. Windowed controls and speed buttons are kept in separate
 * lists, labels are recoloured without an item, and frames go to a separate factory. Dead items
 * are purged as a walk enters each container. Two flags shared by all adapters stop walks and full
 * releases from nesting.
 */
#include "skin/engine/labels/SkinnedLabels.h"
#include "skin/windows/adapter/ControlAdapter.h"

#include <exception>
#include <utility>

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/SpeedButton.h"
#include "platform/ui/windows/Frame.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

namespace {

constexpr Integer kAdaptedControlKind = 227;
constexpr NativeInt kUntouchedTag = -98;

bool walkBusy = false;
bool freeBusy = false;
TacFrameAdapterFactory frameAdapterFactory = nullptr;

// Skinned labels take their colours from the skin as they paint: recolouring them would fight that.
bool IsSkinnedLabel(const TControl* control) { return dynamic_cast<const TsCustomLabel*>(control) != nullptr; }

// Sets a flag for the life of the object.
class TBusy {
 public:
  explicit TBusy(bool& flag) : flag_(flag) { flag_ = true; }
  // Clearing in the destructor frees the flag on early returns and exceptions too; a flag left set
  // would block all later walks or releases.
  ~TBusy() { flag_ = false; }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  bool& flag_;
};

TWinControl* WindowedOf(TControl* control) { return dynamic_cast<TWinControl*>(control); }

// The control answers scQueryHandled: it is skinned already. A control without a window, or one
// being destroyed, does not answer.
bool AlreadySkinned(TControl* control) {
  // HandleAllocated is asked before Handle(), so the question goes only to a window that exists.
  TWinControl* windowed = WindowedOf(control);
  if (!windowed || !windowed->HandleAllocated() || windowed->ComponentState().Contains(csDestroying)) return false;
  return SendSkinCommand(windowed->Handle(), scQueryHandled) != 0;
}

// A speed button's handler has no window to lose: the graphic road asks the same question.
bool HandlerDead(const TacAdapterItem& item) { return !item.Handler || item.Handler->AdaptedUnhooked(); }

// The item for a control without a window: it skips the handle and class list checks of the base
// class and goes straight to the speed-button factory. With no factory registered the handler
// stays empty, and AdaptGraphicControl drops the new item.
class TacGraphItem : public TacAdapterItem {
 public:
  using TacAdapterItem::TacAdapterItem;
  // The speed-button handler (kind 17) over the item's skin data.
  void AttachHandler(TControl* control) override {
    if (!control || control->Tag() == kUntouchedTag) return;
    Control = control;
    SkinData->OwnerControl = control;
    SkinData->OwnerObject = control;
    if (TacHandlerFactory factory = HandlerFactoryOf(tpSpeedButton))
      Handler = factory(*control, *SkinData, SkinData->SkinManager, Section);
  }
};

}  // namespace

void SetFrameAdapterFactory(TacFrameAdapterFactory factory) { frameAdapterFactory = factory; }

bool AdapterWalkBusy() { return walkBusy; }
bool AdapterFreeBusy() { return freeBusy; }

// ---- items -----------------------------------------------------------------------------------------

// The skin data has no owner yet: the item is no persistent object, and its owner becomes the
// control when the handler is attached, before anything reads it.
TacAdapterItem::TacAdapterItem(TacCtrlAdapter& adapter, TControl* control)
    : Control(control), SkinData(std::make_unique<TsCommonData>(nullptr, true)), ControlAdapter(&adapter) {
  SkinData->ControlKind = kAdaptedControlKind;
}

TacAdapterItem::~TacAdapterItem() {
  // The handler goes first: it gives the control its procedure back while the skin data exists.
  Handler.reset();
}

// Every early return leaves Handler as it was, which is empty for a new item; AdaptControl takes
// that as the sign to drop it.
void TacAdapterItem::AttachHandler(TControl* control) {
  TWinControl* windowed = WindowedOf(control);
  if (!windowed || control->Tag() == kUntouchedTag || !windowed->HandleAllocated() || !control->Parent() ||
      AlreadySkinned(control))
    return;
  Control = control;
  SkinData->OwnerControl = control;
  SkinData->OwnerObject = control;
  TacSkinTables* manager = SkinData->GetSkinManager();
  if (!manager) return;
  // The item's own manager (the default one) names the kinds, as it serves the handler.
  const Integer kind = TacCtrlAdapter::KindIn(dynamic_cast<const TacSkinManagerCore*>(manager), control->ClassName());
  // Speed buttons are turned away here because they have no window to hook; AdaptGraphicControl
  // serves them.
  if (kind < 0 || kind == tpSpeedButton) return;
  TacHandlerFactory factory = HandlerFactoryOf(kind);
  if (!factory) return;  // a kind whose handler is not registered: left alone
  AnsiString section = Section;
  // A scroll control without a section of its own is painted as a low panel. The name goes to both
  // the skin data and the factory, while the item's Section stays empty as proposed.
  if (kind == tpScrollControl && section.empty()) {
    section = "PANEL_LOW";
    SkinData->SetSkinSection(section);
  }
  try {
    Handler = factory(*control, *SkinData, SkinData->SkinManager, section);
  } catch (const std::exception&) {
    Handler.reset();  // a window that cannot be hooked stays unskinned
  }
}

// ---- the adapter -----------------------------------------------------------------------------------

TacCtrlAdapter::TacCtrlAdapter(TsSkinProvider& formSkinner) : formSkinner_(formSkinner) {}

// If another release is already running, FreeAllItems returns at once and the remaining items are
// freed with the member lists.
TacCtrlAdapter::~TacCtrlAdapter() {
  PurgeDeadItems();
  FreeAllItems();
}

// The class lists belong to TacSkinManagerCore, so any other kind of skin table gives null here,
// and KindIn then answers -1.
const TacSkinManagerCore* TacCtrlAdapter::ListsManager() const {
  TsCommonData* data = formSkinner_.SkinData();
  return data ? dynamic_cast<const TacSkinManagerCore*>(data->GetSkinManager()) : nullptr;
}

Integer TacCtrlAdapter::KindOf(const char* className) const { return KindIn(ListsManager(), className); }

Integer TacCtrlAdapter::KindIn(const TacSkinManagerCore* manager, const char* className) {
  if (!manager || !className) return -1;
  const AnsiString name(className);
  // Kinds are tried in ascending order, so a class named in lists 3 and 8 is served as kind 3.
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind)
    if (manager->ThirdPartyClassLists().Contains(kind, name)) return kind;
  return -1;
}

TacAdapterItem* TacCtrlAdapter::ItemAt(Integer index) const {
  if (index < 0 || index >= ItemCount()) return nullptr;
  return windowItems_[static_cast<std::size_t>(index)].get();
}

// Only the pointer is compared and the control is never touched, since an item may outlast its
// control.
TacAdapterItem* TacCtrlAdapter::FindItem(std::vector<std::unique_ptr<TacAdapterItem>>& items, TControl* control) {
  for (auto& item : items)
    if (item && item->Control == control) return item.get();
  return nullptr;
}

// Without a handler the answer is yes and the section stays as proposed; with one, both may be
// changed through the references.
bool TacCtrlAdapter::AskSkinItem(TComponent* component, AnsiString& section) {
  bool canBeAdded = true;
  if (formSkinner_.OnSkinItem) formSkinner_.OnSkinItem(component, canBeAdded, section);
  return canBeAdded;
}

// Tells whether a component is worth adapting, without changing it. A windowed control needs an
// existing handle and must not be skinned already. Labels and frames need no class list entry,
// while speed buttons and other windowed controls do. Graphic controls of any other sort are
// refused.
bool TacCtrlAdapter::CanAdaptComponent(TComponent* component) {
  if (!component || component->Tag() == kUntouchedTag) return false;
  if (auto* windowed = dynamic_cast<TWinControl*>(component)) {
    if (!windowed->HandleAllocated()) return false;
    if (AlreadySkinned(windowed)) return false;
  }
  AnsiString unused;
  if (dynamic_cast<TGraphicControl*>(component)) {
    if (dynamic_cast<TCustomLabel*>(component)) return AskSkinItem(component, unused);
    if (dynamic_cast<TSpeedButton*>(component))
      return KindOf(component->ClassName()) >= 0 && AskSkinItem(component, unused);
    return false;
  }
  if (dynamic_cast<TCustomFrame*>(component)) return AskSkinItem(component, unused);
  // OnSkinItem is not asked for these controls yet: AdaptControl asks it, when the section can be
  // taken over as well.
  return KindOf(component->ClassName()) >= 0;
}

// Without csOpaque the label no longer claims to fill its whole area, so its background can show
// through. A label gets no item, so neither PurgeDeadItems nor FreeAllItems undoes this.
void TacCtrlAdapter::Recolour(TControl* label) {
  label->SetControlStyle(TControlStyle(label->ControlStyle()).Exclude(csOpaque));
  label->Font()->SetColor(GlobalTextColor(DefaultSkinTables()));
}

void TacCtrlAdapter::AdaptChildren(TWinControl* container) {
  // A walk requested while one is running, in this adapter or another, is dropped rather than
  // queued.
  if (walkBusy) return;
  const TacSkinManagerCore* manager = ListsManager();
  if (!manager || !manager->SkinningRules().Contains(srThirdParty)) return;
  TBusy busy(walkBusy);
  if (!container) container = formSkinner_.Form();
  if (container) Walk(container);
}

// Goes through the components the container owns and then the controls it parents, since a control
// can be in one list and not the other. One in both is met twice: once hooked it answers that it
// is skinned already, and otherwise AdaptControl looks for its item before making a new one.
void TacCtrlAdapter::Walk(TWinControl* container) {
  PurgeDeadItems();
  for (Integer i = 0; i < container->ComponentCount(); ++i) {
    TComponent* component = container->Components(i);
    auto* windowed = dynamic_cast<TWinControl*>(component);
    // Speed buttons get nothing in this pass; the pass over the controls below adapts them.
    if (CanAdaptComponent(component)) {
      if (windowed)
        AdaptControl(windowed, AnsiString());
      else if (auto* label = dynamic_cast<TCustomLabel*>(component);
               label && !IsSkinnedLabel(label) && label->Tag() != 98)
        Recolour(label);
    }
    // The descent does not depend on the test above: a container that was refused, or is skinned
    // already, may still hold children to adapt.
    if (windowed && windowed->HandleAllocated() && windowed->Parent()) Walk(windowed);
  }
  for (Integer i = 0; i < container->ControlCount(); ++i) {
    TControl* control = container->Controls(i);
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (CanAdaptComponent(control)) {
      if (windowed)
        AdaptControl(windowed, AnsiString());
      else if (dynamic_cast<TLabel*>(control) && !IsSkinnedLabel(control))
        Recolour(control);
      else if (dynamic_cast<TSpeedButton*>(control))
        AdaptGraphicControl(control);
    }
    if (windowed && windowed->HandleAllocated() && windowed->Parent()) Walk(windowed);
  }
}

// Hooks one windowed control, or hooks it again after its handler let go. An accepted control with
// an item gets its section renewed, and a new handler only if the old one lost its window. A new
// item stays in the list only if a handler was attached.
void TacCtrlAdapter::AdaptControl(TControl* control, const AnsiString& proposedSection) {
  if (!control || control->Tag() == kUntouchedTag || !control->Parent() || AlreadySkinned(control)) return;
  AnsiString section = proposedSection;
  if (!AskSkinItem(control, section)) return;
  if (dynamic_cast<TCustomFrame*>(control)) {
    if (frameAdapterFactory) frameAdapterFactory(control);  // a frame gets an adapter of its own, no item
    return;
  }

  // An item can exist although the control does not answer as skinned, for instance when its
  // window was destroyed and made anew. Reusing it avoids a second item for the same control.
  TacAdapterItem* item = FindItem(windowItems_, control);
  const bool isNew = item == nullptr;
  if (isNew) {
    windowItems_.push_back(std::make_unique<TacAdapterItem>(*this, control));
    item = windowItems_.back().get();
  }
  item->Section = section;
  item->SkinData->SetSkinSection(section);
  if (!isNew) {
    if (item->Handler && item->Handler->AdaptedUnhooked()) {
      // The old handler is released before a new one is made, so two handlers never share the
      // item's skin data.
      item->Handler.reset();
      if (control->Parent()) item->AttachHandler(control);
    }
    return;
  }
  if (control->Parent()) item->AttachHandler(control);
  if (!item->Handler) windowItems_.pop_back();
}

// The counterpart of AdaptControl for speed buttons. Without a window handle to send to, the
// question whether it is skinned already is put to the control itself.
void TacCtrlAdapter::AdaptGraphicControl(TControl* control) {
  if (!control || control->Tag() == kUntouchedTag || !control->Parent() ||
      PerformSkinCommand(control, scQueryHandled) == 1)
    return;
  AnsiString section = "SPEEDBUTTON";
  if (!AskSkinItem(control, section)) return;
  TacAdapterItem* item = FindItem(graphicItems_, control);
  const bool isNew = item == nullptr;
  if (isNew) {
    graphicItems_.push_back(std::make_unique<TacGraphItem>(*this, control));
    item = graphicItems_.back().get();
  }
  auto* button = dynamic_cast<TSpeedButton*>(control);
  // The button's flat state alone decides the section kept here; OnSkinItem above serves to accept
  // or refuse the button.
  item->Section = button && button->Flat() ? "SPEEDBUTTON_SMALL" : "SPEEDBUTTON";
  item->SkinData->SetSkinSection(item->Section);
  if (!isNew) {
    if (item->Handler && item->Handler->AdaptedUnhooked()) {
      item->Handler.reset();
      item->AttachHandler(control);
    }
    return;
  }
  if (control->Parent()) item->AttachHandler(control);
  if (!item->Handler) graphicItems_.pop_back();
}

// Filling the gap with the last item avoids shifting the rest but changes the order: deleting
// index 1 of four moves the item at 3 to 1. A caller that deletes while counting upwards must look
// at the same index again.
void TacCtrlAdapter::DeleteItem(Integer index) {
  if (windowItems_.empty() || index < 0 || index >= ItemCount()) return;
  auto& slot = windowItems_[static_cast<std::size_t>(index)];
  slot.reset();
  if (&slot != &windowItems_.back()) slot = std::move(windowItems_.back());
  windowItems_.pop_back();
}

void TacCtrlAdapter::PurgeDeadItems() {
  // Items are taken out of the list before they are freed: a handler's release may run code that
  // comes back to the adapter.
  auto purge = [](std::vector<std::unique_ptr<TacAdapterItem>>& items) {
    std::vector<std::unique_ptr<TacAdapterItem>> dead;
    std::vector<std::unique_ptr<TacAdapterItem>> kept;
    for (auto& item : items) (item && !HandlerDead(*item) ? kept : dead).push_back(std::move(item));
    // The list already holds only the kept items when `dead` is destroyed at the end of the
    // lambda, so code called back from a release finds no dead item in it.
    items = std::move(kept);
  };
  purge(windowItems_);
  purge(graphicItems_);
}

void TacCtrlAdapter::FreeAllItems() {
  if (freeBusy) return;
  TBusy busy(freeBusy);
  // Each item leaves the list before it is freed at the end of its turn. The list is tested afresh
  // every time, so an item added during a release is freed as well.
  while (!windowItems_.empty()) {
    std::unique_ptr<TacAdapterItem> item = std::move(windowItems_.back());
    windowItems_.pop_back();
  }
  while (!graphicItems_.empty()) {
    std::unique_ptr<TacAdapterItem> item = std::move(graphicItems_.back());
    graphicItems_.pop_back();
  }
}

void TacCtrlAdapter::SendToItems(TMessage& message) {
  // The size is read again on each turn, because handling a message may add or remove items. Only
  // window items are served, as graphic ones have no handle to send to.
  for (std::size_t i = 0; i < windowItems_.size(); ++i) {
    TacAdapterItem* item = windowItems_[i].get();
    // Dead items are skipped before Control is used, since their control may no longer exist.
    if (!item || HandlerDead(*item)) continue;
    TWinControl* windowed = WindowedOf(item->Control);
    if (!windowed || !windowed->Parent() || !windowed->HandleAllocated()) continue;
    ::SendMessageA(windowed->Handle(), message.Msg, message.WParam, message.LParam);
  }
}

}  // namespace tervane
