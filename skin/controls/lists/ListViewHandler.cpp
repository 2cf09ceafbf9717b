/*
 * Skins a list view and the header window inside it, which is a separate child window and so needs
 * a subclass of its own. Messages of the list go through WndProc, the edit handler and then
 * AfterSteps; those of the header go through HeaderWndProc to HandleHeaderMessage. HotSection and
 * PressedSection link the mouse handling to the drawing: the hit tests and clicks set them, and
 * PaintHeader draws each section in the state they give. The header is drawn by this code only in
 * report view, and in other views its messages pass straight through.
 */
#include "skin/controls/lists/ListViewHandler.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/core/Win32Extras.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/graphics/Graphics.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/scrolling/ScrollGeometry.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/library/ControlKinds.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/output/SkinnedText.h"

namespace tervane {

namespace list_view_handler {

constexpr const char* kHeaderClass = "SysHeader32";
constexpr Integer kCaptionLength = 128;
constexpr DWORD kHeaderDragDrop = 0x80;  // HDS_DRAGDROP

TRect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// GetClassNameA returns 0 for a window that no longer exists, so a stale handle gives false, just
// as a null one does.
bool IsHeaderWindow(HWND window) {
  std::array<char, 97> name{};
  return window && ::GetClassNameA(window, name.data(), static_cast<int>(name.size())) > 0 &&
         AnsiString(name.data()) == kHeaderClass;
}

// The RGB value of a colour as the list-view messages take it.
LPARAM Rgb(TColor colour) { return static_cast<LPARAM>(ColorToRGB(colour)); }

// The canvas takes the font the list view draws with.
void TakeWindowFont(TCanvas& canvas, HWND window) {
  // WM_GETFONT returns null when the window uses the system font; the canvas then keeps the font
  // it has.
  auto font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
  LOGFONTA logFont{};
  if (font && ::GetObjectA(font, sizeof logFont, &logFont)) canvas.Font()->SetLogFont(logFont);
}

// One header item as the header reports it.
struct THeaderItem {
  // Tells an item that could not be read from one with a blank caption.
  bool Read = false;
  AnsiString Caption;
  Integer Format = 0;
  // 0 is a valid image index, so -1 marks an item without one.
  Integer Image = -1;
};

// Asks the header for up to 128 characters of caption; the buffer has one more for the terminator,
// which is also forced afterwards so that a cut caption still ends. On failure the result has Read
// false.
THeaderItem ReadHeaderItem(HWND header, Integer item) {
  std::array<char, kCaptionLength + 1> text{};
  HDITEMA info{};
  info.mask = HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE | HDI_ORDER;
  info.pszText = text.data();
  info.cchTextMax = static_cast<int>(text.size());
  if (!::SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info))) return {};
  text.back() = '\0';
  return {true, AnsiString(text.data()), info.fmt, info.iImage};
}

}  // namespace list_view_handler

TacListViewWnd::TacListViewWnd(HWND window, TsCommonData* skinData, TacSkinTables* manager)
    : TacEditWnd(window, skinData, manager) {
  // Set first, so that the edit handler leaves the visual style alone while composition is on.
  if (skinData) skinData->ControlKind = ckListView;
}

TacListViewWnd::~TacListViewWnd() = default;


// Null both before a header is found and after its subclass has ended, so callers test this handle
// and not `header_`.
HWND TacListViewWnd::HeaderWindow() const { return header_ && header_->Hooked() ? header_->Window() : nullptr; }

// Catches a header that existed before the handler did. One created later is picked up from
// WM_PARENTNOTIFY in AfterSteps.
void TacListViewWnd::Created(const AnsiString& /*section*/) {
  if (!HeaderWindow()) HookHeader(::FindWindowExA(Handle(), nullptr, list_view_handler::kHeaderClass, nullptr));
}

// Both section numbers are item indexes of the header hooked so far and mean nothing for a new
// one, so they are cleared.
void TacListViewWnd::HookHeader(HWND header) {
  if (!header) return;
  header_ = std::make_unique<TWindowSubclass>(header, TWndMethod(this, &TacListViewWnd::HeaderWndProc));
  HotSection = PressedSection = -1;
}

void TacListViewWnd::UnhookHeader() { header_.reset(); }

TacViewStyle TacListViewWnd::ViewStyle() const {
  return ViewStyleOfView(static_cast<Integer>(::SendMessageA(Handle(), LVM_GETVIEW, 0, 0)));
}

void TacListViewWnd::SaveStdParams() {
  TacEditWnd::SaveStdParams();
  SavedColor = static_cast<TColor>(::SendMessageA(Handle(), LVM_GETBKCOLOR, 0, 0));
  SavedFontColor = static_cast<TColor>(::SendMessageA(Handle(), LVM_GETTEXTCOLOR, 0, 0));
}

void TacListViewWnd::RestoreStdParams() {
  // The window gets its own colours back (the owner control may not know them): the skin's
  // would otherwise stay after the skin went.
  ::SendMessageA(Handle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(SavedColor));
  ::SendMessageA(Handle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(SavedColor));
  ::SendMessageA(Handle(), LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(SavedFontColor));
  UnhookHeader();
  TacEditWnd::RestoreStdParams();
}

// Sends the list its background, text background and text colours, from the system colours in
// dialog mode and otherwise from the handler's section. Without a valid section the list keeps the
// colours it has.
void TacListViewWnd::SetSkinParams() {
  using list_view_handler::Rgb;
  TacEditWnd::SetSkinParams();
  if (!Handle() || Unhooked()) return;
  TColor background, text;
  if (DialogMode) {
    background = clWindow;
    text = clWindowText;
  } else {
    const TsCommonData* data = SkinData();
    // The manager whose table the section index belongs to: the skin data's (the default one
    // unless a second manager skins this list).
    const TacSkinTables* manager = data ? DataManager() : nullptr;
    if (!data || !SectionIndexValid(manager, data->SectionIndex)) return;
    const TsGeneralData& section = manager->SectionTable()[static_cast<std::size_t>(data->SectionIndex)];
    background = section.Color;
    text = section.FontColor;
  }
  // Set on every paint: only what changed is sent, so the list is not told of a change it did not see.
  auto set = [&](UINT get, UINT put, TColor colour) {
    if (::SendMessageA(Handle(), get, 0, 0) != Rgb(colour)) ::SendMessageA(Handle(), put, 0, Rgb(colour));
  };
  set(LVM_GETBKCOLOR, LVM_SETBKCOLOR, background);
  set(LVM_GETTEXTBKCOLOR, LVM_SETTEXTBKCOLOR, background);
  set(LVM_GETTEXTCOLOR, LVM_SETTEXTCOLOR, text);
}

// A case that breaks goes on to the edit handler and AfterSteps; one that returns has dealt with
// the message completely. Keep that difference in mind when adding a case.
void TacListViewWnd::WndProc(TMessage& message) {
  if (IsSkinCommand(message)) {
    switch (SkinCommandOf(message)) {
      case scReloadLook:
        // LParam names the manager that the command is meant for. Only a match repaints the header
        // here; for another manager the command just takes the normal path.
        if (SkinData() && message.LParam == reinterpret_cast<NativeInt>(DataManager())) {
          TacEditWnd::WndProc(message);
          PaintHeader(nullptr);
          return;
        }
        break;
      case scQuerySectionIndex:
        if (auto* info = reinterpret_cast<TacSectionInfo*>(message.LParam);
            info && SkinData() && !Unhooked() && SkinCommandIsTrusted(message))
          info->SkinIndex = SkinData()->SectionIndex;
        return;
      case scScrollBegin:
        message.Result = 1;
        return;
      default:
        break;
    }
  } else {
    switch (message.Msg) {
      case WM_PAINT:
        // Comes before the paint itself, so that the list draws with the skin's colours even if
        // they were changed since the last time.
        SetSkinParams();
        break;
      case WM_NCHITTEST:
        // A hit test on the list itself means the mouse has left the header, which gets its own.
        // Any highlight left there is cleared, and the header is repainted only if there was one.
        if (HotSection > -1 || PressedSection > -1) {
          HotSection = PressedSection = -1;
          PaintHeader(nullptr);
        }
        break;
      case WM_NCPAINT:
        message.Result = 0;
        break;
      case WM_HSCROLL:
      case WM_VSCROLL:
        ThumbScroll(message);
        return;
      default:
        break;
    }
  }
  TacEditWnd::WndProc(message);
  AfterSteps(message);
}

// Turns the drag of a skinned thumb into LVM_SCROLL, which takes a distance and not a position.
// Other scroll codes go to the list's own procedure, with LParam set to 0 as Windows does for a
// window's standard bars.
void TacListViewWnd::ThumbScroll(TMessage& message) {
  const bool vertical = message.Msg == WM_VSCROLL;
  if (message.WParamLo() != SB_THUMBTRACK) {
    message.LParam = 0;
    CallSavedProc(message);
    return;
  }
  const Integer position = ThumbTrackPosition(message.WParam, message.LParam);
  const Integer last = ScrollTrackState().LastThumbPosition;
  if (vertical && position == last) return;
  Integer step = 1;
  // In these views a scroll position counts rows (vertical in report view) or columns (horizontal
  // in list view), so the step is the size of an item. A first row from 20 to 38 gives a step of
  // 18. With an empty list the request fails and the step stays 1.
  if (ViewStyle() == (vertical ? vsReport : vsList)) {
    RECT item{};
    // The message reads from `left` which part of the item is wanted, before it fills the
    // rectangle.
    item.left = LVIR_BOUNDS;
    if (::SendMessageA(Handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)))
      step = vertical ? item.bottom - item.top : item.right - item.left;
  }
  const Integer delta = ThumbScrollDelta(position, last, step);
  ::SendMessageA(Handle(), LVM_SCROLL, vertical ? 0 : delta, vertical ? delta : 0);
}

// Runs after the edit handler, when the list has already acted on the message and its scroll range
// and children are up to date.
void TacListViewWnd::AfterSteps(const TMessage& message) {
  switch (message.Msg) {
    case WM_PRINT:
      if (ViewStyle() == vsReport) PrintHeader(reinterpret_cast<HDC>(message.WParam));
      break;
    case WM_STYLECHANGED:
    case LVM_INSERTITEMA:
    case LVM_ARRANGE:
      // Skipped during an update, so that filling a list does not reload the bars for each
      // inserted item.
      if (SkinData() && !SkinData()->IsUpdating()) ReloadScrollInfo(true);
      break;
    case WM_LBUTTONUP:
      ::ReleaseCapture();
      break;
    case WM_PARENTNOTIFY: {
      auto child = reinterpret_cast<HWND>(message.LParam);
      // WM_PARENTNOTIFY also reports clicks and children being destroyed, with the event in the
      // low word. Only the creation of a header window matters here.
      if (LOWORD(message.WParam) != WM_CREATE || !list_view_handler::IsHeaderWindow(child)) break;
      // A header made anew replaces the one before it: the old one is let go, the new one hooked.
      UnhookHeader();
      if (!Unhooked()) HookHeader(child);
      break;
    }
    default:
      break;
  }
}

// Paints the header into a print context, with the origin moved inside the border and the clip
// kept off the bars. A bar counts only if it is in the frame and the window style shows it: a
// cache 300 wide, a border of 2 and a bar of 17 leave 279.
void TacListViewWnd::PrintHeader(HDC dc) {
  if (!dc || !SkinData() || !SkinData()->CacheBitmap) return;
  const TBitmap& cache = *SkinData()->CacheBitmap;
  const Integer vertical = VertBar && VertBar->InFrame && (::GetWindowLongPtrA(Handle(), GWL_STYLE) & WS_VSCROLL)
                               ? GetScrollMetric(*VertBar, 1, false) : 0;
  const Integer horizontal = HorzBar && HorzBar->InFrame && (::GetWindowLongPtrA(Handle(), GWL_STYLE) & WS_HSCROLL)
                                 ? GetScrollMetric(*HorzBar, 1, false) : 0;
  TSavedDC saved(dc);
  MoveWindowOrg(dc, BorderLeft, BorderLeft);
  ::IntersectClipRect(dc, 0, 0, cache.Width() - 2 * BorderLeft - vertical, cache.Height() - 2 * BorderLeft - horizontal);
  PaintHeader(dc);
}

// ---- the header ---------------------------------------------------------------------------------

void TacListViewWnd::HeaderWndProc(TMessage& message) {
  // The header's messages are the handler's dispatches too: a release they set off (the list
  // view's owner freeing the handler) waits until they return.
  const TDispatchScope scope(Lifetime());
  // Once the handler is released its state must not be used, so the message goes only to the
  // header's previous procedure.
  if (Released()) {
    HeaderDefault(message);
    return;
  }
  if (ViewStyle() != vsReport) {
    HeaderDefault(message);
    // The window is gone after this message, so the subclass has to end in this view too.
    if (message.Msg == WM_NCDESTROY) UnhookHeader();
    return;
  }
  // An exception must not travel out of a window procedure through the system code that called it.
  try {
    HandleHeaderMessage(message);
  } catch (...) {
    // Reported through the application; the header's message ends here.
    if (Application) Application->HandleException(nullptr);
  }
}

void TacListViewWnd::HandleHeaderMessage(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT:
      PaintHeader(nullptr);
      message.Result = 0;
      return;
    case WM_ERASEBKGND:
      message.Result = 0;
      return;
    case WM_WINDOWPOSCHANGING:
      if (::IsWindowVisible(Handle())) ::SendMessageA(Handle(), WM_NCPAINT, 0, 0);
      break;
    case WM_NCDESTROY:
      // The previous procedure has to see this message first: UnhookHeader destroys the object
      // through which it is called.
      header_->CallPrevious(message);
      UnhookHeader();
      return;
    case WM_NCHITTEST: {
      header_->CallPrevious(message);
      const Integer position = HeaderSectionAt(message.LParam);
      // The hit gives a place counted from the left, while HotSection holds an item index, and the
      // two differ once columns have been dragged. If item 2 now stands first, position 0 becomes
      // 2. Anything outside the items becomes -1.
      const Integer hot = HeaderItemAtPosition({}, position, HeaderItemCount()) < 0
                              ? -1
                              : static_cast<Integer>(::SendMessageA(HeaderWindow(), HDM_ORDERTOINDEX,
                                                                    static_cast<WPARAM>(position), 0));
      // Hit tests arrive with each mouse move, so the header is repainted only when the section
      // changes.
      if (hot != HotSection) {
        HotSection = hot;
        PaintHeader(nullptr);
      }
      return;
    }
    case WM_LBUTTONUP:
      // Cleared before the default handling, so that any painting it sets off shows the section
      // released.
      PressedSection = -1;
      break;
    default:
      break;
  }
  HeaderDefault(message);
  // The header is looked up again, as the default handling of a click can run other code, and the
  // header may be gone when it returns.
  if (message.Msg == WM_LBUTTONDOWN && HeaderWindow()) {
    HDHITTESTINFO hit{};
    // Mouse coordinates are signed 16-bit values: 0xFFFF means -1, not 65535.
    hit.pt = {static_cast<SmallInt>(message.LParamLo()), static_cast<SmallInt>(message.LParamHi())};
    const auto item = static_cast<Integer>(::SendMessageA(HeaderWindow(), HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    PressedSection = PressedHeaderItem(item, hit.flags, HeaderItemCount());
    ::RedrawWindow(HeaderWindow(), nullptr, nullptr, RDW_INVALIDATE);
  }
}

void TacListViewWnd::HeaderDefault(TMessage& message) {
  // After unhooking there is no previous procedure to reach through `header_`, and the message is
  // dropped.
  if (header_) header_->CallPrevious(message);
}

Integer TacListViewWnd::HeaderItemCount() const {
  HWND header = HeaderWindow();
  // The message returns -1 on failure, which is raised to 0 so that loops over the items do not
  // run.
  return header ? std::max<Integer>(0, static_cast<Integer>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0))) : 0;
}

// Gives the rectangle of the section at a place counted from the left. Only a header with drag and
// drop is asked for its order: an array of 2, 0, 1 means that position 0 shows item 2. A position
// without an item, or a failed request, gives an empty rectangle.
TRect TacListViewWnd::HeaderSectionRect(Integer position) const {
  HWND header = HeaderWindow();
  const Integer count = HeaderItemCount();
  if (!header || count == 0) return {};
  std::vector<Integer> order;
  if (::GetWindowLongPtrA(header, GWL_STYLE) & list_view_handler::kHeaderDragDrop) {
    std::vector<int> read(static_cast<std::size_t>(count));
    if (::SendMessageA(header, HDM_GETORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(read.data())))
      order.assign(read.begin(), read.end());
  }
  const Integer item = HeaderItemAtPosition(order, position, count);
  RECT rect{};
  if (item < 0 || !::SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect)))
    return {};
  return list_view_handler::ToRect(rect);
}

// Finds the section under a screen point, or -2 without a header. The point is made relative to
// the header's window: x 500 with the header's left edge at 420 becomes 80.
Integer TacListViewWnd::HeaderSectionAt(LPARAM screenPoint) const {
  HWND header = HeaderWindow();
  if (!header) return -2;
  // The signed casts keep points on a monitor left of or above the main one negative.
  POINT point{static_cast<SmallInt>(LOWORD(screenPoint)), static_cast<SmallInt>(HIWORD(screenPoint))};
  RECT bounds{};
  ::GetWindowRect(header, &bounds);
  point.x -= bounds.left;
  point.y -= bounds.top;
  // Empty rectangles are added too, so that an index in this list is always the section's
  // position.
  std::vector<TRect> rects;
  for (Integer position = 0, count = HeaderItemCount(); position < count; ++position)
    rects.push_back(HeaderSectionRect(position));
  return HeaderPositionAt(rects, {point.x, point.y});
}

// Draws the sections from left to right, then the space after the last one. With a null context
// they go to the header window, otherwise to `dc`.
void TacListViewWnd::PaintHeader(HDC dc) {
  HWND header = HeaderWindow();
  if (!header || ViewStyle() != vsReport) return;
  // Marks the header's invalid area as painted; without this Windows would keep sending WM_PAINT.
  // The sections do not draw through this object.
  const TPaintDC paint(header);
  Integer right = 0;
  for (Integer position = 0, count = HeaderItemCount(); position < count; ++position) {
    const TRect rect = HeaderSectionRect(position);
    if (rect.IsEmpty()) continue;
    const auto item = static_cast<Integer>(::SendMessageA(header, HDM_ORDERTOINDEX, static_cast<WPARAM>(position), 0));
    PaintHeaderSection(rect, item, dc);
    right = std::max(right, rect.Right);
  }
  RECT bounds{};
  if (!::GetWindowRect(header, &bounds)) return;
  // `right` is the furthest edge drawn so far. The remainder is painted as item -2, which has no
  // caption, image or arrow to read.
  const TRect rest = HeaderRemainder(right, bounds.right - bounds.left, bounds.bottom - bounds.top);
  if (!rest.IsEmpty()) PaintHeaderSection(rest, -2, dc);
}

// Builds one section in a bitmap of its own and copies it in one go, so no half-drawn state shows.
// All places inside are counted from the section's corner, and `rect` matters again only for the
// copy. An empty section ends before a bitmap is made.
void TacListViewWnd::PaintHeaderSection(const TRect& rect, Integer item, HDC dc) {
  using namespace list_view_handler;
  HWND header = HeaderWindow();
  TsCommonData* data = SkinData();
  if (!header || !data) return;
  TacSkinTables* manager = DataManager();
  const Integer width = std::max<Integer>(0, rect.Width()), height = std::max<Integer>(0, rect.Height());
  if (width == 0 || height == 0) return;
  TBitmap work(width, height, pf32bit);
  const TRect whole{0, 0, width, height};
  const Integer state = HeaderItemState(item, HotSection, PressedSection);
  const TColor behind = data->OwnerControl ? data->OwnerControl->Color() : clWindow;
  const Integer section = PaintItemBySectionName(work, "COLHEADER", "BUTTON", nullptr, behind, whole, manager, state);

  TCanvas& canvas = *work.Canvas();
  TakeWindowFont(canvas, Handle());
  canvas.Brush()->SetStyle(bsClear);
  const THeaderItem info = item >= 0 ? ReadHeaderItem(header, item) : THeaderItem{};
  if (info.Read) {
    constexpr UINT kFlags = DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_END_ELLIPSIS;
    auto images = reinterpret_cast<HIMAGELIST>(::SendMessageA(header, HDM_GETIMAGELIST, 0, 0));
    int imageWidth = 0, imageHeight = 0;
    const bool withImage = images && (info.Format & (HDF_IMAGE | HDF_OWNERDRAW)) && info.Image >= 0 &&
                           ::ImageList_GetIconSize(images, &imageWidth, &imageHeight);
    // An image 16 wide takes 20 with its gap, while an item without one takes nothing, so the
    // caption does not shift.
    const Integer imageSpace = withImage ? imageWidth + 4 : 0;

    const TsMaskData* arrow = nullptr;
    if (manager && (info.Format & (HDF_SORTDOWN | HDF_SORTUP))) {
      // If both sort flags are set, down wins. The cached section index and the section name must
      // be chosen by the same flag.
      const bool down = info.Format & HDF_SORTDOWN;
      const Integer cached = manager->CommonIndexes().ScrollBtnSections[down ? 1 : 0];
      const Integer image = InheritedImageIndexOf(manager, cached, down ? "SCROLLBTNBOTTOM" : "SCROLLBTNTOP", "GLYPHMASK");
      if (ImageIndexValid(manager, image)) arrow = &manager->ImageTable()[static_cast<std::size_t>(image)];
    }
    const Integer arrowWidth = arrow ? MaskFrameWidth(*arrow) + 6 : 0;
    const Integer arrowHeight = arrow ? MaskFrameHeight(*arrow) : 0;
    const Integer textWidth = canvas.TextWidth(info.Caption) + 5;
    // The mask keeps the alignment bits of the format and drops higher flags, such as those for
    // sorting and images.
    const TacHeaderItemPlaces places = PlaceHeaderItem(width, height, info.Format & 0xFF, textWidth, arrowWidth,
                                                       arrowHeight, imageSpace, imageHeight, state);
    if (arrow) DrawMaskImage(work.Dib(), places.Arrow, state, MakeBackgroundInfo(&work.Dib(), 0, 0), *arrow, mbNormal);
    // Section 0 state is the normal look, so any hot or pressed state picks the highlighted text.
    WriteSectionText(canvas, info.Caption.c_str(), true, manager, state != 0, section, kFlags, places.Text);
    if (withImage)
      ::ImageList_Draw(images, info.Image, canvas.Handle(), places.Image.X, places.Image.Y,
                       ::IsWindowEnabled(Handle()) ? ILD_NORMAL : ILD_NORMAL | ILD_BLEND50);
  }
  // A given context already has its origin moved by PrintHeader, so the header's own coordinates
  // fit both targets.
  if (dc) {
    ::BitBlt(dc, rect.Left, rect.Top, width, height, canvas.Handle(), 0, 0, SRCCOPY);
  } else {
    TClientDC target(header);
    ::BitBlt(target.Handle(), rect.Left, rect.Top, width, height, canvas.Handle(), 0, 0, SRCCOPY);
  }
}

}  // namespace tervane
