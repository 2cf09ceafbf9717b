/*
 * Holds the objects a skinned title shows besides the form's caption: an icon, user buttons with
 * their hint window, and an added text. Changes to a button's visibility or to the added title go
 * to the host, which repaints at once. The host may be null, and each call to it is guarded. The
 * rest is ownership: bitmaps, fonts and animations belong to their objects, while the hint window
 * may also be freed from outside and is watched for that.
 */
#include "skin/windows/titles/TitleObjects.h"

#include <utility>

namespace tervane {

// ---- TsTitleIcon ------------------------------------------------------------------------------------

TsTitleIcon::TsTitleIcon() : glyph_(std::make_unique<TBitmap>()) {}

TsTitleIcon::~TsTitleIcon() = default;

// ---- TacTitleButtonHint -----------------------------------------------------------------------------

TacTitleButtonHint::~TacTitleButtonHint() { reset(); }

void TacTitleButtonHint::reset(THintWindow* window) {
  // The member is emptied before the old window is freed, so nothing reached during the freeing
  // finds a pointer to a dying window here.
  if (THintWindow* old = std::exchange(window_, nullptr)) {
    old->RemoveFreeNotification(this);
    FreeComponent(old);
  }
  window_ = window;
  // Asks to be told when the window is freed, which Notification needs in order to drop the
  // pointer.
  if (window_) window_->FreeNotification(this);
}

void TacTitleButtonHint::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Freed by its owner, the application, before the button let it go.
  if (operation == opRemove && component == window_) window_ = nullptr;
}

// ---- TsTitleButton ----------------------------------------------------------------------------------

TsTitleButton::TsTitleButton(TCollection* collection)
    : TCollectionItem(collection), glyph_(std::make_unique<TBitmap>()) {
  // The glyph now calls back into this button, so the destructor has to clear the handler again.
  glyph_->OnChange = TNotifyEvent(this, &TsTitleButton::GlyphChanged);
  if (name_.empty()) name_ = ClassName();
}

TsTitleButton::~TsTitleButton() {
  // The animation is stopped first, while the glyph and the other members still exist.
  state_.Animation.reset();
  glyph_->OnChange.Clear();
}

// Null when the item has no collection or sits in one of another class, so callers must test the
// result.
TsTitleButtons* TsTitleButton::Buttons() const { return dynamic_cast<TsTitleButtons*>(Collection()); }

void TsTitleButton::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  if (TsTitleButtons* buttons = Buttons(); buttons && buttons->Host()) buttons->Host()->RepaintTitleNow();
}

// Freeing the animation stops it, so none started with the old glyph runs on.
void TsTitleButton::GlyphChanged(TObject*) { state_.Animation.reset(); }

void TsTitleButton::DoMouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TsTitleButton::DoMouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TsTitleButton::AssignTo(TPersistent* dest) const {
  auto* target = dynamic_cast<TsTitleButton*>(dest);
  // A target of another class is left to the base class.
  if (!target) return TCollectionItem::AssignTo(dest);
  target->enabled_ = enabled_;
  // Copies the contents into the target's own bitmap, so each button goes on owning its glyph and
  // the target keeps its bitmap object.
  target->glyph_->Assign(glyph_.get());
  target->hint_ = hint_;
  target->name_ = name_;
  target->useSkinData_ = useSkinData_;
  target->OnMouseDown = OnMouseDown;
  target->OnMouseUp = OnMouseUp;
}

// ---- TsTitleButtons ---------------------------------------------------------------------------------

TsTitleButtons::TsTitleButtons(TPersistent* owner, TacTitleHost* host)
    : TCollection(TCollectionItemClass::Of<TsTitleButton>()), owner_(owner), host_(host) {}

TsTitleButtons::~TsTitleButtons() {
  // The items go while no title is repainted for them.
  owner_ = nullptr;
  // With the host null, SetVisible on an item asks for no repaint while the items are cleared.
  host_ = nullptr;
  Clear();
}

// ---- TacAddedTitle ----------------------------------------------------------------------------------

TacAddedTitle::TacAddedTitle(TacTitleHost* host) : host_(host), font_(std::make_unique<TFont>()) {
  // Set on the font directly and not through SetFont, so construction asks for no repaint.
  font_->SetColor(clNone);
}

TacAddedTitle::~TacAddedTitle() = default;

void TacAddedTitle::SetShowMainCaption(bool value) {
  if (value == showMainCaption_) return;
  showMainCaption_ = value;
  Changed();
}

void TacAddedTitle::SetText(const AnsiString& value) {
  if (value == text_) return;
  text_ = value;
  Changed();
}

void TacAddedTitle::SetFont(const TFont* font) {
  // Copies the font, so the caller keeps its own. There is no test for equality as in SetText, so
  // every call reaches Changed.
  font_->Assign(font);
  Changed();
}

void TacAddedTitle::Changed() {
  // While the host is loading the request is dropped and not remembered, so properties read from
  // the form's description do not each cause a repaint.
  if (host_ && !host_->TitleHostLoading()) host_->RepaintTitleNow();
}

}  // namespace tervane
