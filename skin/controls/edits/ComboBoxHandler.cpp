/*
 * Paints a skinned look over the combo box that Windows draws. WndProc sends paint, print, hover
 * and list colour messages to their handlers and leaves the rest to TacEditWnd. The handlers
 * rebuild the control's cache bitmap, copy its edges or all of it to a DC and lay the button on
 * top, so the cache has to be current before frame, text or button is taken from it. The drop-down
 * list is hooked at its first colour request and let go when the skin is removed or before this
 * handler is released.
 */
#include "skin/controls/edits/ComboBoxHandler.h"

#include <algorithm>
#include <vector>

#include "platform/graphics/Colors.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/controls/edits/ComboLayout.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/sections/SkinItems.h"
#include "skin/engine/ui/DcPainting.h"

namespace tervane {

namespace combo_box_handler {

// Screen coordinates. The zeroed start means a window that is gone gives an empty rectangle
// instead of stray numbers. ButtonRect and PaintText use only the size; the mouse leave test needs
// the place too.
TRect WindowBounds(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

// The combo box kinds are numbers in the low two bits, not separate flags: CBS_SIMPLE is 1,
// CBS_DROPDOWN 2, CBS_DROPDOWNLIST 3. To learn the kind, mask with 3 and compare; testing bit 1
// alone would take a drop-down list for a simple box.
LONG_PTR StyleOf(HWND window) { return ::GetWindowLongPtrA(window, GWL_STYLE); }
bool RightToLeft(HWND window) { return (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0; }

// Handlers made while it lives take the given dialog mode (the list of a combo box no control owns
// takes the combo box's); cleared afterwards.
class TListDialogMode {
 public:
  explicit TListDialogMode(bool active, bool mode) : active_(active) {
    if (active_) SetDialogModeDefault(mode);
  }
  // Sets false, not the value found before, so two active guards must not be nested: the inner one
  // would end the mode for the outer.
  ~TListDialogMode() {
    if (active_) SetDialogModeDefault(false);
  }
  TListDialogMode(const TListDialogMode&) = delete;
  TListDialogMode& operator=(const TListDialogMode&) = delete;

 private:
  bool active_;
};

// The DC a paint message brings, else the window's own (frame included), given back at the end.
class TGivenOrWindowDC {
 public:
  TGivenOrWindowDC(HWND window, HDC given) : window_(window), dc_(given), lent_(given == nullptr) {
    if (lent_) dc_ = ::GetWindowDC(window);
  }
  // Only a DC taken here is released; one that came with the message stays with its sender.
  ~TGivenOrWindowDC() {
    if (lent_ && dc_) ::ReleaseDC(window_, dc_);
  }
  TGivenOrWindowDC(const TGivenOrWindowDC&) = delete;
  TGivenOrWindowDC& operator=(const TGivenOrWindowDC&) = delete;
  HDC Handle() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  bool lent_;
};

// Holds a flag up for a scope and lowers it on every way out, early returns included. It keeps a
// reference, so the flag must outlive it, and it does not look at the old value, so the caller
// tests the flag before making one.
class TBusy {
 public:
  explicit TBusy(bool& flag) : flag_(flag) { flag_ = true; }
  ~TBusy() { flag_ = false; }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  bool& flag_;
};

}  // namespace combo_box_handler

std::string ComboItemText(HWND combo, Integer index) {
  const LRESULT length = ::SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // CB_ERR is -1, so this one test covers both a wrong index and an item without text.
  if (length <= 0) return {};
  // CB_GETLBTEXT also writes a closing zero: a text of 5 characters needs 6 bytes.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied =
      ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
  if (copied <= 0) return {};
  // The second answer is cut to the room the first one made, so a larger count cannot read past
  // the buffer.
  return std::string(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(copied), buffer.size() - 1));
}

bool TacComboBoxWnd::Simple() const { return (combo_box_handler::StyleOf(Handle()) & 3) == CBS_SIMPLE; }

TRect TacComboBoxWnd::ButtonRect() {
  const TRect bounds = combo_box_handler::WindowBounds(Handle());
  // A simple box gets width 0. The rectangle is then empty, but its edge still tells PaintText
  // where the text ends.
  const Integer width = ComboButtonWidth(static_cast<Cardinal>(combo_box_handler::StyleOf(Handle())),
                                         ::GetSystemMetrics(SM_CXVSCROLL));
  return ComboButtonRect(bounds.Width(), bounds.Height(), width, combo_box_handler::RightToLeft(Handle()));
}

Integer TacComboBoxWnd::GlyphHeight() {
  const TacSkinTables* manager = SkinData() ? SkinData()->GetSkinManager() : nullptr;
  // Without a manager the index is -1. The check below has to turn that down, because the image
  // table is read through the manager right after it.
  const Integer glyph = manager ? manager->CommonIndexes().ComboGlyphImage : -1;
  if (!ImageIndexValid(manager, glyph)) return ComboGlyphHeight(false, 0, 0);
  const TsMaskData& image = manager->ImageTable()[static_cast<std::size_t>(glyph)];
  return ComboGlyphHeight(true, image.SourceRect.Height(), image.MaskLayout);
}

// DropListWindow is null until the list has been hooked, so the button does not count as pressed
// before that. Hot has two sources, the control's own highlight and the default manager's hover
// window; either is enough, and a shown list outranks both.
Integer TacComboBoxWnd::ButtonState() {
  const bool listShown = DropListWindow && ::IsWindowVisible(DropListWindow);
  const TsSkinManager* manager = DefaultManager();
  const bool hot = (SkinData() && SkinData()->IsHighlighted()) || (manager && manager->HoverWindow() == Handle());
  return ComboButtonState(listShown, hot);
}

namespace {

// A down arrow 7 pixels wide and 4 high, centred in `button`.
void DrawPlainComboArrow(HDC dc, const TRect& button, TColor colour) {
  // For a button from 101 to 118 across, left is 101 + (17 - 7) / 2 = 106. The rows below are 7,
  // 5, 3 and 1 pixels wide, each starting one pixel further in, so the tip is the single pixel at
  // 109.
  const Integer left = button.Left + (button.Width() - 7) / 2, top = button.Top + (button.Height() - 4) / 2;
  for (Integer row = 0; row < 4; ++row)
    FillRectSolid(dc, TRect{left + row, top + row, left + 7 - row, top + row + 1}, colour);
}

}  // namespace

// Needs a cache that is already built and paints nothing without one. The button is drawn on a
// private copy, so the cache keeps the bare background and the next state is not painted over the
// last.
void TacComboBoxWnd::PaintButton(HDC dc) {
  TsCommonData* data = SkinData();
  if (!dc || !data || !data->CacheBitmap || data->CacheBitmap->Empty()) return;
  TacSkinTables* manager = data->GetSkinManager();
  if (!manager) return;
  const Integer state = ButtonState();
  const TRect button = ButtonRect();
  TBitmap& cache = *data->CacheBitmap;
  TBitmap work(cache.Width(), cache.Height(), pf32bit);
  {
    // The block ends both canvas locks before the copy's pixels are painted through the DIB below.
    const TCanvasLock from(*cache.Canvas()), to(*work.Canvas());
    ::BitBlt(work.Canvas()->Handle(), 0, 0, cache.Width(), cache.Height(), cache.Canvas()->Handle(), 0, 0, SRCCOPY);
  }
  TDib& pixels = work.Dib();
  // The copy is passed as its own background at offset 0, 0, for the button lies on the control's
  // pixels, not directly on the parent's.
  const TsBackgroundInfo itself = MakeBackgroundInfo(&pixels, 0, 0);
  const TacCommonIndexes& indexes = manager->CommonIndexes();
  // Without this section the arrow is still drawn, straight on the control's background.
  if (SectionIndexValid(manager, indexes.ComboBtnSection))
    PaintSkinItemByIndex(indexes.ComboBtnSection, "COMBOBTN", itself, indexes.ComboBtnHotPattern,
                         indexes.ComboBtnPattern, manager, pixels, {0, 0}, button, state);
  const TCanvasLock lock(*work.Canvas());
  if (ImageIndexValid(manager, indexes.ComboGlyphImage)) {
    const TsMaskData& glyph = manager->ImageTable()[static_cast<std::size_t>(indexes.ComboGlyphImage)];
    // The states lie side by side in the image: 48 pixels with 3 frames make 16 for each. A frame
    // count of 0 gives width 0 instead of a division by zero.
    const Integer stateWidth = glyph.FrameCount > 0 ? glyph.SourceRect.Width() / glyph.FrameCount : 0;
    const TPoint at = ComboGlyphPoint(button, stateWidth, cache.Height(), GlyphHeight());
    DrawMaskImage(pixels, at, state, itself, glyph, mbNormal);
  } else {
    // A skin without the arrow's image: a plain arrow in the text's colour, so the box still
    // shows that it drops down.
    DrawPlainComboArrow(work.Canvas()->Handle(), button, data->OwnerControl ? data->OwnerControl->Font()->Color()
                                                                             : TColor(clWindowText));
  }
  ::BitBlt(dc, button.Left, button.Top, button.Width(), button.Height(), work.Canvas()->Handle(), button.Left,
           button.Top, SRCCOPY);
}

// Paints at once, outside WM_PAINT, from the cache as it stands; nothing is rebuilt here. The DC
// has to be the window's and not the client's, since ButtonRect counts from the window's corner.
void TacComboBoxWnd::RepaintButton() {
  if (!::IsWindow(Handle())) return;
  const TWindowDC dc(Handle());
  PaintButton(dc.Handle());
}

void TacComboBoxWnd::PaintText() {
  TsCommonData& data = *SkinData();
  if (!data.CacheBitmap) return;
  TBitmap& cache = *data.CacheBitmap;
  TCanvas& canvas = *cache.Canvas();
  const TCanvasLock lock(canvas);
  if (TControl* owner = data.OwnerControl) canvas.SetFont(*owner->Font());
  const TRect bounds = combo_box_handler::WindowBounds(Handle());
  const TRect text =
      ComboTextRect(bounds.Width(), bounds.Height(), ButtonRect(), combo_box_handler::RightToLeft(Handle()));
  const LRESULT selected = ::SendMessageA(Handle(), CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 when no item is selected; the window text is used then, which in a box
  // with an edit part is what the user typed.
  const AnsiString caption =
      selected >= 0 ? AnsiString(ComboItemText(Handle(), static_cast<Integer>(selected))) : ReadWindowCaptionAnsi(Handle());
  const bool dropDownList = (combo_box_handler::StyleOf(Handle()) & 3) == CBS_DROPDOWNLIST;
  // Only a drop-down list shows focus this way, since it has no edit child to show a caret or
  // selection.
  const bool focusList = dropDownList && ::GetFocus() == Handle();
  if (focusList) {
    FillRectSolid(canvas.Handle(), text, clHighlight);
    canvas.Font()->SetColor(clHighlightText);
  }
  // With a solid brush the text would bring its own background and cover the skin or the
  // highlight.
  canvas.Brush()->SetStyle(bsClear);
  // Moves only the writing position, by one pixel right and down; the clipping rectangle stays. A
  // text area starting at 3, 3 has its text at 4, 4 in a drop-down list.
  const Integer shift = dropDownList ? 1 : 0;
  if (!caption.empty()) canvas.TextRect(text, text.Left + shift, text.Top + shift, caption);
  if (focusList) {
    const RECT focus{text.Left, text.Top, text.Right, text.Bottom};
    ::DrawFocusRect(canvas.Handle(), &focus);
  }
}

// Leaves its result in the cache only; HandlePaint and HandlePrint copy it to the DC themselves.
void TacComboBoxWnd::PaintSimpleFrame() {
  TsCommonData& data = *SkinData();
  ReadGeometry();
  data.PrepareCacheBitmap();
  TBitmap& cache = *data.CacheBitmap;
  // An index of -1 asks for the height of the edit part, not of a list item. An answer of 16 makes
  // the cache 24 high, however far the list below stretches the window.
  const Integer height = static_cast<Integer>(::SendMessageA(Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 8;
  cache.SetSize(WindowSize.cx, height);
  const TRect all{0, 0, WindowSize.cx, height};
  const TacSkinTables* defaults = DefaultSkinTables();
  // In dialog mode a plain window-coloured box with a one pixel border replaces the skin's
  // section, but only if the skin names a border colour; KeyColour counts as none, and the section
  // is painted after all.
  if (DialogMode && defaults && defaults->LoadedSkin().BorderColor != KeyColour) {
    const TCanvasLock lock(*cache.Canvas());
    FillRectSolid(cache.Canvas()->Handle(), all, clWindow);
    cache.Canvas()->Brush()->SetColor(defaults->LoadedSkin().BorderColor);
    cache.Canvas()->FrameRect(all);
    return;
  }
  TsBackgroundInfo background;
  data.GetParentBackgroundInfo(background);
  PaintControlItem(data, background, true, cache.Dib(), ParentOffset, all, data.IsHighlighted() ? 1 : 0);
}

// UpdateWindow sends WM_PAINT before it returns, so for a visible window HandlePaint has run by
// then. State that the painting depends on has to be set before this call. A box that no control
// owns is left alone.
void TacComboBoxWnd::RefreshControl() {
  if (!SkinData() || !SkinData()->OwnerControl) return;
  ::InvalidateRect(Handle(), nullptr, TRUE);
  ::UpdateWindow(Handle());
}

void TacComboBoxWnd::CopyComboFrame(HDC dc) {
  TsCommonData& data = *SkinData();
  if (!data.CacheBitmap || data.CacheBitmap->Empty()) return;
  TBitmap& cache = *data.CacheBitmap;
  const TCanvasLock lock(*cache.Canvas());
  // The size comes from the cache, not from the window, so in a simple box the frame closes around
  // the edit part and leaves the list out.
  CopyDCRect(dc, 0, 0, kFrameWidth, 0, 0, cache.Canvas()->Handle(), cache.Height(), cache.Width());
}

// ---- messages -------------------------------------------------------------------------------------

void TacComboBoxWnd::WndProc(TMessage& message) {
  TsCommonData* data = SkinData();
  if (Unhooked() || !data || !data->Skinned()) {
    TacEditWnd::WndProc(message);
    return;
  }
  // Skin commands are sorted out before the switch; those that HandleSkinCommand turns down still
  // reach the base class.
  if (IsSkinCommand(message)) {
    if (!HandleSkinCommand(message)) TacEditWnd::WndProc(message);
    return;
  }
  switch (message.Msg) {
    case WM_PAINT:
      HandlePaint(message);
      return;
    // Nothing is erased: HandlePaint has the control paint its client and then lays the frame over
    // it, so a fill before that would only flicker.
    case WM_ERASEBKGND:
      message.Result = 0;
      return;
    case WM_DRAWITEM:
      CallSavedProc(message);
      RefreshControl();
      return;
    // The base class goes first, so the button is painted last and in the state the message leads
    // to.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_LBUTTONUP:
      TacEditWnd::WndProc(message);
      RepaintButton();
      return;
    case WM_NCCALCSIZE:
      TacEditWnd::WndProc(message);
      // Set after the base class has handled the message, so that a value it may store there does
      // not last.
      BorderLeft = kFrameWidth;
      return;
    // The notification code is in the high word of wParam. CN_COMMAND counts for any kind of box,
    // a plain WM_COMMAND only for CBS_DROPDOWN. Both still go on to the base class after the
    // switch.
    case WM_COMMAND:
    case CN_COMMAND:
      // The list closed: the button is no longer pressed.
      if (HIWORD(message.WParam) == CBN_CLOSEUP &&
          (message.Msg == CN_COMMAND || (combo_box_handler::StyleOf(Handle()) & 3) == CBS_DROPDOWN)) {
        data->BackgroundChanged = true;
        RepaintButton();
      }
      break;
    case CM_MOUSEENTER:
      HandleMouseEnter(message);
      return;
    case CM_MOUSELEAVE:
      HandleMouseLeave(message);
      return;
    case WM_PRINT:
      HandlePrint(message);
      return;
    case WM_CTLCOLORLISTBOX:
      HandleListColours(message);
      return;
    default:
      break;
  }
  TacEditWnd::WndProc(message);
}

// True means the command is done with, the base class included; false makes WndProc pass it on, so
// a case that calls the base class itself must return true or the command would run twice.
bool TacComboBoxWnd::HandleSkinCommand(TMessage& message) {
  switch (SkinCommandOf(message)) {
    case scSkinRemoved:
      // The removal of another manager's skin does not concern this box, and its list stays
      // hooked.
      if (message.LParam != reinterpret_cast<NativeInt>(DataManager())) return false;
      TacEditWnd::WndProc(message);
      ReleaseList();
      return true;
    case scHoverStart:
    case scHoverEnd:
      TacEditWnd::WndProc(message);
      RepaintButton();
      return true;
    default:
      return false;
  }
}

void TacComboBoxWnd::HandlePaint(TMessage& message) {
  if (!SkinParamsApplied) SetSkinParams();
  // WndProc made this test before SetSkinParams ran, so it is made again before anything skinned
  // is painted.
  if (Unhooked()) {
    CallSavedProc(message);
    return;
  }
  ReadGeometry();
  // The control paints its client first.
  CallSavedProc(message);
  // Kept from the control's own painting and put back at the end, so nothing done in between
  // changes the answer.
  const LRESULT result = message.Result;
  const combo_box_handler::TGivenOrWindowDC dc(Handle(), reinterpret_cast<HDC>(message.WParam));
  if (Simple()) {
    PaintSimpleFrame();
    CopyComboFrame(dc.Handle());
  } else {
    // Marked as changed first, so that the rebuild command paints the cache anew instead of
    // keeping the old picture.
    SkinData()->BackgroundChanged = true;
    SendSkinCommand(Handle(), scRebuildCache);
    CopyComboFrame(dc.Handle());
    PaintButton(dc.Handle());
  }
  message.Result = result;
}

void TacComboBoxWnd::HandlePrint(TMessage& message) {
  TsCommonData& data = *SkinData();
  ReadGeometry();
  // Up only while the skin parameters are set; the early way out has to lower it as well.
  data.SetUpdating(true);
  if (!SkinParamsApplied) SetSkinParams();
  if (Unhooked()) {
    data.SetUpdating(false);
    return;
  }
  data.SetUpdating(false);
  data.BackgroundChanged = true;
  if (Simple())
    PaintSimpleFrame();
  else
    SendSkinCommand(Handle(), scRebuildCache);
  const HDC dc = reinterpret_cast<HDC>(message.WParam);
  // Without a DC the work ends here, with the cache already rebuilt.
  if (!dc) return;
  // The cache was rebuilt just now (the rebuild command paints the background cache and clears the
  // change; a simple frame would be painted over by it), so it is not painted again; the selected
  // text goes over it (the edit child is not printed).
  PaintText();
  // After the text and before the copy, so that the corners reach the DC already restored.
  RestoreCornerBackground(&data, 0, *this);
  if (data.CacheBitmap && !data.CacheBitmap->Empty()) {
    TBitmap& cache = *data.CacheBitmap;
    const TCanvasLock lock(*cache.Canvas());
    ::BitBlt(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas()->Handle(), 0, 0, SRCCOPY);
  }
  // Last, for the cache holds no button and the full copy above would cover one painted earlier.
  PaintButton(dc);
  message.Result = 0;
}

void TacComboBoxWnd::HandleListColours(TMessage& message) {
  // Hooking or querying the list below can make it ask for colours again; such a nested request
  // returns here instead of starting the same work over.
  if (DropListBusy) return;
  const combo_box_handler::TBusy busy(DropListBusy);
  // Called first so that its answer stands wherever this method returns early; only the last line
  // replaces it.
  TacEditWnd::WndProc(message);
  const HWND list = reinterpret_cast<HWND>(message.LParam);
  // lParam may name any window (anyone can send the message): only the combo box's own list is
  // hooked, resized and later restyled.
  if (!DropListWindow && list && list == OwnListWindow()) HookList(list);
  if (!DropListWindow || list != DropListWindow || DialogMode) return;
  // The list in its own section's colours, with the one brush this handler keeps. Every request is
  // answered so: the list asks at each paint, and the system's colours would show from the second.
  TacSectionInfo info;
  // The list writes its section index into the local through the pointer, so this must be a sent
  // command that is finished when the call returns.
  SendSkinCommand(DropListWindow, scQuerySectionIndex, reinterpret_cast<NativeInt>(&info));
  TacSkinTables* manager = SkinData()->GetSkinManager();
  if (info.SkinIndex < 0 || !SectionIndexValid(manager, info.SkinIndex)) return;
  const TsGeneralData& section = manager->SectionTable()[static_cast<std::size_t>(info.SkinIndex)];
  const HDC dc = reinterpret_cast<HDC>(message.WParam);
  const TColor colour = ColorToRGB(section.Color);
  // A negative colour means the section names none; the text colour already set in the DC then
  // stays.
  if (section.FontColor >= 0) ::SetTextColor(dc, ColorToRGB(section.FontColor));
  ::SetBkColor(dc, colour);
  // Windows fills with the brush after this method has returned and does not delete it, so it has
  // to live on in the handler. It is made again only when the colour differs, which keeps repeated
  // requests from creating a new one each time.
  if (!listBrush_ || listBrushColour_ != colour) {
    listBrush_.Reset(CheckedGdiHandle(::CreateSolidBrush(colour), "brush"));
    listBrushColour_ = colour;
  }
  message.Result = reinterpret_cast<NativeInt>(listBrush_.Get());
}

HWND TacComboBoxWnd::OwnListWindow() const {
  COMBOBOXINFO info{};
  // GetComboBoxInfo fails unless the structure's size is filled in.
  info.cbSize = sizeof info;
  return ::GetComboBoxInfo(Handle(), &info) ? info.hwndList : nullptr;
}

void TacComboBoxWnd::HookList(HWND list) {
  // Stored before the handler is made, so that messages set off meanwhile already find the list's
  // window.
  DropListWindow = list;
  if (DropListHandler) return;
  const bool simple = Simple();
  // False for a box without items; CreateFor then leaves the empty list its visual style.
  const bool repaint = ::SendMessageA(Handle(), CB_GETCOUNT, 0, 0) > 0;
  // Has to be a named local: it must live until CreateFor below has returned. It acts only for a
  // box that no control owns.
  const combo_box_handler::TListDialogMode mode(!SkinData()->OwnerControl, DialogMode);
  DropListHandler =
      TacComboListWnd::CreateFor(list, nullptr, SkinData()->GetSkinManager(), "EDIT", repaint, simple);
}

// The border is changed before UnhookList, which forgets the window. The IsWindow test covers a
// list that was destroyed earlier.
void TacComboBoxWnd::ReleaseList() {
  if (DropListWindow && ::IsWindow(DropListWindow)) {
    LONG_PTR style = ::GetWindowLongPtrA(DropListWindow, GWL_STYLE);
    style = (style & ~static_cast<LONG_PTR>(WS_THICKFRAME)) | WS_BORDER;
    ::SetWindowLongPtrA(DropListWindow, GWL_STYLE, style);
  }
  UnhookList();
  listBrush_.Reset();
}

void TacComboBoxWnd::UnhookList() {
  // Unhooked first, the list handler's release passes by what gives the list its visual style
  // back: given here, while the list's window is surely the list.
  if (DropListHandler) DropListHandler->GiveVisualStyleBack();
  UnhookScrollWindow(true, false, DropListHandler);
  // Null again, so a later colour request can hook the list afresh.
  DropListWindow = nullptr;
}

// The list goes first, while this handler is still whole. Unlike ReleaseList, this leaves the
// list's border style as it is.
void TacComboBoxWnd::BeforeRelease() {
  UnhookList();
  TacEditWnd::BeforeRelease();
}

void TacComboBoxWnd::HandleMouseEnter(TMessage& message) {
  TsCommonData& data = *SkinData();
  // Repeated enters stop here, so the box is repainted once for each real one. The flags are set
  // before the base class and the repaint, so both see the new state.
  if (data.MouseAbove) return;
  data.MouseAbove = true;
  data.BackgroundChanged = true;
  TacEditWnd::WndProc(message);
  RefreshControl();
}

void TacComboBoxWnd::HandleMouseLeave(TMessage& message) {
  TsCommonData& data = *SkinData();
  // A leave toward the control's own edit child is no leave.
  if (!data.MouseAbove || combo_box_handler::WindowBounds(Handle()).Contains(ReadCursorPos())) return;
  data.MouseAbove = false;
  data.BackgroundChanged = true;
  TacEditWnd::WndProc(message);
  RefreshControl();
}

}  // namespace tervane
