#pragma once
// TStatusBar: the system status bar ("TStatusBar", a superclass of "msctls_statusbar32") with a
// collection of panels, a simple mode showing one text, and owner-drawn panels painted by
// OnDrawPanel on the bar's Canvas. BorderWidth keeps a band of that width, in the bar's colour,
// between its bounds and its client area (the panels).

#include "platform/classes/Collection.h"
#include "platform/ui/windows/Controls.h"

namespace tervane {

class TStatusBar;

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel : public TCollectionItem {
  TERVANE_CLASS(TStatusPanel, TCollectionItem)

 public:
  explicit TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

  AnsiString Text() const { return text_; }
  void SetText(const AnsiString& text);
  Integer Width() const { return width_; }
  void SetWidth(Integer width);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TStatusPanelStyle Style() const { return style_; }
  void SetStyle(TStatusPanelStyle style);
  TStatusPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel bevel);

  void Assign(const TPersistent* source) override;

 protected:
  AnsiString GetDisplayName() const override { return text_.empty() ? ClassName() : text_; }

 private:
  AnsiString text_;
  Integer width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  TStatusPanelStyle style_ = psText;
  TStatusPanelBevel bevel_ = pbLowered;
};

class TStatusPanels : public TCollection {
  TERVANE_CLASS(TStatusPanels, TCollection)

 public:
  explicit TStatusPanels(TStatusBar& statusBar);

  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* Items(Integer index) const { return static_cast<TStatusPanel*>(TCollection::Items(index)); }
  TStatusPanel* operator[](Integer index) const { return Items(index); }
  TPersistent* GetOwner() const override;

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TStatusBar& statusBar_;
};

// Draws an owner-drawn panel: `rect` is the panel's inside in the bar's client coordinates, and
// the bar's Canvas draws on the system's DC for the time of the call.
using TDrawPanelEvent = TDelegate<void(TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect)>;

class TStatusBar : public TWinControl {
  TERVANE_CLASS(TStatusBar, TWinControl)

 public:
  explicit TStatusBar(TComponent* owner);
  ~TStatusBar() override;

  TStatusPanels* Panels() { return &panels_; }
  // One text across the whole bar instead of the panels.
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool value);
  AnsiString SimpleText() const { return simpleText_; }
  void SetSimpleText(const AnsiString& text);
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool value);
  Integer BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(Integer value);
  // The system's rectangle of panel `index` in client coordinates (empty without a window).
  TRect PanelRect(Integer index);

  TCanvas* Canvas() { return &canvas_; }

  TDrawPanelEvent OnDrawPanel;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& message) override;
  virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);

 private:
  friend class TStatusPanels;
  void UpdatePanels();
  void UpdatePanel(Integer index);

  TStatusPanels panels_;
  TCanvas canvas_;
  bool simplePanel_ = false;
  AnsiString simpleText_;
  bool sizeGrip_ = true;
  Integer borderWidth_ = 0;
};

}  // namespace tervane
