/*
 * Mirrors a collection of panels into the system status bar. A change to a panel travels from its
 * setter through Changed to TStatusPanels::Update, which has the bar refresh one part or rebuild
 * them all. The fields are the lasting copy, so nothing is sent without a window and CreateWnd
 * sends everything once there is one. Simple mode replaces the parts with one text and suspends
 * single-panel updates until it is left. Dispatch adds the border band and passes owner-drawn
 * parts on to DrawPanel.
 */
#include "platform/ui/controls/StatusBar.h"

#include <algorithm>
#include <vector>

#include "platform/core/Win32Extras.h"
#include "platform/ui/graphics/GdiHandles.h"

namespace tervane {

void TStatusPanel::SetText(const AnsiString& text) {
  if (text == text_) return;
  text_ = text;
  Changed(false);
}

void TStatusPanel::SetWidth(Integer width) {
  // A negative width is ignored; it would make the running right edges go backwards.
  if (width == width_ || width < 0) return;
  width_ = width;
  // True, unlike in the text and look setters, because part edges are running sums: one new width
  // moves the edges of the panels after it.
  Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel bevel) {
  if (bevel == bevel_) return;
  bevel_ = bevel;
  Changed(false);
}

void TStatusPanel::Assign(const TPersistent* source) {
  if (const auto* panel = dynamic_cast<const TStatusPanel*>(source)) {
    text_ = panel->text_;
    width_ = panel->width_;
    alignment_ = panel->alignment_;
    style_ = panel->style_;
    bevel_ = panel->bevel_;
    // One notification covers all five copied fields, and it must be the wide one because the
    // width may have changed.
    Changed(true);
    return;
  }
  TCollectionItem::Assign(source);
}

TStatusPanels::TStatusPanels(TStatusBar& statusBar)
    : TCollection(TCollectionItemClass::Of<TStatusPanel>()), statusBar_(statusBar) {}

TPersistent* TStatusPanels::GetOwner() const { return &statusBar_; }

void TStatusPanels::Update(TCollectionItem* item) {
  // A null item stands for a change that isn't limited to one panel, such as a new count or width.
  if (item) {
    statusBar_.UpdatePanel(item->Index());
  } else {
    statusBar_.UpdatePanels();
  }
}

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), panels_(*this) {
  SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  UpdateBoundsFields(0, 0, 200, 19);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() {
  // The panels must not reach back into a bar being taken apart.
  Destroying();
  // This update is never ended, so notifications stay held back while panels_ is destroyed after
  // this body.
  panels_.BeginUpdate();
}

void TStatusBar::CreateParams(TCreateParams& params) {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES};
    return ::InitCommonControlsEx(&init) != FALSE;
  }();
  (void)registered;
  TWinControl::CreateParams(params);
  params.SystemClass = STATUSCLASSNAMEA;
  // The control keeps the bounds the layout gives it instead of docking itself to its parent.
  params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE;
  if (sizeGrip_) params.Style |= SBARS_SIZEGRIP;
  params.ClassStyle |= CS_HREDRAW | CS_VREDRAW;
}

void TStatusBar::CreateWnd() {
  TWinControl::CreateWnd();
  // The new window knows no parts or texts yet, neither on first creation nor after RecreateWnd.
  UpdatePanels();
}

void TStatusBar::UpdatePanels() {
  if (!HandleAllocated() || ComponentState().Contains(csDestroying)) return;
  ::SendMessageA(Handle(), SB_SIMPLE, simplePanel_ ? TRUE : FALSE, 0);
  // The panels are not sent in simple mode. SetSimplePanel(false) comes back here and sends them
  // all, including changes made in the meantime.
  if (simplePanel_) {
    ::SendMessageA(Handle(), SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(simpleText_.c_str()));
    return;
  }
  // Right edges; the last panel runs to the end of the bar.
  std::vector<int> edges;
  int right = 0;
  for (TCollectionItem* item : panels_) {
    // Widths 50, 80 and 60 give the edges 50, 130 and 190; the last is then replaced, so 50, 130
    // and -1 are sent.
    right += static_cast<TStatusPanel*>(item)->Width();
    edges.push_back(right);
  }
  // With no panels there is still one part across the whole bar, which also keeps edges.back()
  // valid; its text is cleared below.
  if (edges.empty()) edges.push_back(-1);
  edges.back() = -1;
  ::SendMessageA(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  if (panels_.Count() == 0) ::SendMessageA(Handle(), SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(""));
  // Texts follow SB_SETPARTS because a text can only be set on a part that exists.
  for (Integer i = 0; i < panels_.Count(); ++i) UpdatePanel(i);
}

void TStatusBar::UpdatePanel(Integer index) {
  if (!HandleAllocated() || simplePanel_ || ComponentState().Contains(csDestroying)) return;
  if (index < 0 || index >= panels_.Count()) return;
  const TStatusPanel& panel = *panels_[index];
  // SB_SETTEXT takes the part number in the low byte and the drawing flags above it. pbLowered
  // adds no flag, since a sunken border is the system's default.
  WPARAM flags = static_cast<WPARAM>(index);
  if (panel.Bevel() == pbNone) flags |= SBT_NOBORDERS;
  if (panel.Bevel() == pbRaised) flags |= SBT_POPOUT;
  if (panel.Style() == psOwnerDraw) {
    // The item data of an owner-drawn part is its index.
    ::SendMessageA(Handle(), SB_SETTEXTA, flags | SBT_OWNERDRAW, index);
    return;
  }
  // The system centres the text after one tab and right-aligns it after two.
  static constexpr const char* prefixes[] = {"", "\t\t", "\t"};
  // The prefix is picked by the enum's value, so the table has to keep TAlignment's order. A
  // right-aligned "Ready" is sent as two tabs and the word.
  const AnsiString text = prefixes[panel.Alignment()] + panel.Text();
  ::SendMessageA(Handle(), SB_SETTEXTA, flags, reinterpret_cast<LPARAM>(text.c_str()));
}

void TStatusBar::SetSimplePanel(bool value) {
  if (value == simplePanel_) return;
  simplePanel_ = value;
  UpdatePanels();
}

void TStatusBar::SetSimpleText(const AnsiString& text) {
  if (text == simpleText_) return;
  simpleText_ = text;
  // Outside simple mode the text is only stored; UpdatePanels sends it when the mode is switched
  // on.
  if (HandleAllocated() && simplePanel_)
    ::SendMessageA(Handle(), SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(simpleText_.c_str()));
}

void TStatusBar::SetSizeGrip(bool value) {
  if (value == sizeGrip_) return;
  sizeGrip_ = value;
  RecreateWnd();
}

void TStatusBar::SetBorderWidth(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == borderWidth_) return;
  borderWidth_ = value;
  // Nothing moves or resizes here; SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, where
  // Dispatch applies the new width.
  if (HandleAllocated())
    ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TRect TStatusBar::PanelRect(Integer index) {
  RECT rect{};
  if (HandleAllocated()) ::SendMessageA(Handle(), SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
  return Rect(rect.left, rect.top, rect.right, rect.bottom);
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
  if (OnDrawPanel) OnDrawPanel(this, panel, rect);
}

void TStatusBar::Dispatch(TMessage& message) {
  if (message.Msg == WM_NCCALCSIZE) {
    // The system works out its own client rectangle first, and the band is then taken off that.
    DefaultHandler(message);
    if (message.LParam && borderWidth_ > 0) {
      // LParam points either to a RECT or to NCCALCSIZE_PARAMS, which begins with one, so the cast
      // fits both forms of the message.
      auto* rect = reinterpret_cast<RECT*>(message.LParam);
      rect->left += borderWidth_;
      rect->top += borderWidth_;
      // The max keeps a small bar from getting an inverted rectangle: 4 high with a border of 3
      // gives top 3 and bottom 3, not 1.
      rect->right = std::max<LONG>(rect->right - borderWidth_, rect->left);
      rect->bottom = std::max<LONG>(rect->bottom - borderWidth_, rect->top);
    }
    return;
  }
  if (message.Msg == WM_NCPAINT) {
    DefaultHandler(message);
    if (borderWidth_ <= 0) return;
    RECT bounds{};
    ::GetWindowRect(Handle(), &bounds);
    // A window DC has its origin at the window's corner, so the screen rectangle is shifted to
    // start at 0,0. Excluding the inner area then limits the fill to the band: a 200 by 19 bar
    // with border 2 keeps 2,2 to 198,17 untouched.
    const RECT band{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    TWindowDC dc(Handle());
    ::ExcludeClipRect(dc.Handle(), borderWidth_, borderWidth_, band.right - borderWidth_, band.bottom - borderWidth_);
    ::FillRect(dc.Handle(), &band, Brush()->Handle());
    return;
  }
  if (message.Msg == CN_DRAWITEM) {
    const auto& item = *reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
    // A part the panels no longer have (changed since the system queued the drawing) is left alone.
    const auto index = static_cast<Integer>(item.itemID);
    if (!simplePanel_ && index >= 0 && index < panels_.Count()) {
      // The canvas is bound to the system's DC for this block only; font and brush are set after
      // that, so each handler starts from the same defaults.
      TCanvasOnDC onDC(canvas_, item.hDC);
      canvas_.SetFont(*Font());
      canvas_.Brush()->SetColor(clBtnFace);
      canvas_.Brush()->SetStyle(bsSolid);
      DrawPanel(panels_[index], Rect(item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom));
    }
    // The message counts as handled even when the part was skipped.
    message.Result = TRUE;
    return;
  }
  TWinControl::Dispatch(message);
}

}  // namespace tervane
