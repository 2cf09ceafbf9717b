#pragma once
// The title objects a form skinner keeps as published sub-properties: the title icon's glyph and
// size, the user title buttons, and the added title. Their painting is the skinner's.

#include <memory>

#include "platform/classes/Collection.h"
#include "platform/classes/Persistent.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/Graphics.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/HintWindow.h"
#include "skin/windows/titles/TitleButtonState.h"

namespace tervane {

// `TsTitleIcon`: a glyph drawn instead of the form's icon, and the icon's size (0: from the
// caption height). Setting the glyph copies it; the sizes are only stored.
class TsTitleIcon : public TPersistent {
  TERVANE_CLASS(TsTitleIcon, TPersistent)

 public:
  TsTitleIcon();
  ~TsTitleIcon() override;

  TBitmap* Glyph() { return glyph_.get(); }
  void SetGlyph(const TBitmap* glyph) { glyph_->Assign(glyph); }
  Integer Height() const { return height_; }
  void SetHeight(Integer value) { height_ = value; }
  Integer Width() const { return width_; }
  void SetWidth(Integer value) { width_ = value; }

 private:
  std::unique_ptr<TBitmap> glyph_;
  Integer height_ = 0;
  Integer width_ = 0;
};

class TsTitleButtons;

// The hint window a user title button shows. The application owns it, as it owns every hint of the
// program (it goes with the application at the latest); the button frees it when its hint hides,
// and only forgets it when the application went first.
class TacTitleButtonHint final : public TComponent {
  TERVANE_CLASS(TacTitleButtonHint, TComponent)

 public:
  TacTitleButtonHint() : TComponent(nullptr) {}
  ~TacTitleButtonHint() override;
  TacTitleButtonHint(const TacTitleButtonHint&) = delete;
  TacTitleButtonHint& operator=(const TacTitleButtonHint&) = delete;

  // Frees the hint window held and takes `window` (null: none).
  void reset(THintWindow* window = nullptr);
  THintWindow* get() const { return window_; }
  explicit operator bool() const { return window_ != nullptr; }
  THintWindow* operator->() const { return window_; }
  THintWindow& operator*() const { return *window_; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  THintWindow* window_ = nullptr;
};

// `TsTitleButton`: a button the application adds to the title bar. Its hit code is 1000 + its
// index.
class TsTitleButton : public TCollectionItem {
  TERVANE_CLASS(TsTitleButton, TCollectionItem)

 public:
  explicit TsTitleButton(TCollection* collection);
  ~TsTitleButton() override;

  bool UseSkinData() const { return useSkinData_; }
  void SetUseSkinData(bool value) { useSkinData_ = value; }
  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& value) { name_ = value; }
  TBitmap* Glyph() { return glyph_.get(); }
  void SetGlyph(const TBitmap* glyph) { glyph_->Assign(glyph); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& value) { hint_ = value; }
  bool Visible() const { return visible_; }
  // A change repaints the title at once (hidden buttons take no room).
  void SetVisible(bool value);
  TMouseEvent OnMouseUp;
  TMouseEvent OnMouseDown;

  TacTitleButtonState& ButtonState() { return state_; }
  // The hint shown at the moment.
  TacTitleButtonHint HintWindow;

  // Fire OnMouseDown or OnMouseUp with the button as sender.
  void DoMouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  void DoMouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);

 protected:
  // Copies everything but Visible into another title button.
  void AssignTo(TPersistent* dest) const override;
  AnsiString GetDisplayName() const override { return name_; }

 private:
  // A new glyph drops the hover animation, which caches the old look.
  void GlyphChanged(TObject* sender);
  TsTitleButtons* Buttons() const;

  bool useSkinData_ = true;
  AnsiString name_;
  std::unique_ptr<TBitmap> glyph_;
  bool enabled_ = true;
  AnsiString hint_;
  bool visible_ = true;
  TacTitleButtonState state_;
};

// `TsTitleButtons`: the user title buttons of a form skinner (their persistent owner).
class TsTitleButtons : public TCollection {
  TERVANE_CLASS(TsTitleButtons, TCollection)

 public:
  TsTitleButtons(TPersistent* owner, TacTitleHost* host);
  ~TsTitleButtons() override;

  TsTitleButton* Items(Integer index) const { return static_cast<TsTitleButton*>(TCollection::Items(index)); }
  TsTitleButton* Add() { return static_cast<TsTitleButton*>(TCollection::Add()); }
  TPersistent* GetOwner() const override { return owner_; }
  TacTitleHost* Host() const { return host_; }

 private:
  TPersistent* owner_;
  TacTitleHost* host_;
};

// `TacAddedTitle`: a second caption with its own font, painted in the title next to (or instead
// of) the form's caption. Every change repaints the title unless the skinner is being loaded.
class TacAddedTitle : public TPersistent {
  TERVANE_CLASS(TacAddedTitle, TPersistent)

 public:
  explicit TacAddedTitle(TacTitleHost* host);
  ~TacAddedTitle() override;

  bool ShowMainCaption() const { return showMainCaption_; }
  void SetShowMainCaption(bool value);
  const AnsiString& Text() const { return text_; }
  void SetText(const AnsiString& value);
  TFont* Font() { return font_.get(); }
  void SetFont(const TFont* font);

 private:
  void Changed();

  TacTitleHost* host_;
  bool showMainCaption_ = true;
  AnsiString text_;
  std::unique_ptr<TFont> font_;
};

}  // namespace tervane
