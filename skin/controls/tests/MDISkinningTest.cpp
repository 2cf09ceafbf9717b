// An MDI parent skinned by its form skinner under Wine, driven by real input: its menu line and its
// client window show the skin (the menu line, item and "MDIAREA" sections where the system's menu
// bar and client window are), a maximized child's buttons in the menu line answer their hit codes
// and minimise, restore and close that child on real clicks, the window menu lists every child once
// however often it opens, the buttons are kept over the menu line while the menu loop runs, a skin
// without an "MDIAREA" fills the client window with the caption colour, and the MDI hook connects
// once and gives the client window its own procedure back; a dragged thumb of the client window
// moves the children once, when it is let go; Alt and a letter in a child open the frame's menu;
// the children a maximized child's restore uncovers are painted whole when the command returns.
// Writes screenshots to artifacts/.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"
#include "skin/controls/mdi/MDIClientHandler.h"
#include "skin/controls/scrolling/ScrollBars.h"
#include "skin/controls/scrolling/ScrollGeometry.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/menus/SkinableMenus.h"
#include "skin/windows/mdi/MDIForm.h"
#include "skin/windows/mdi/WindowMenu.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/WindowProcHook.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace mdi_skinning_test {

TPoint Middle(const TRect& rect) { return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2}; }

TRect WindowRectOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return FromRECT(rect);
}

// A section's colour as the flat skin wrote it (its hot colour when `hot` and it has two states).
COLORREF SectionColour(TsSkinManager& manager, const char* name, bool hot) {
  const Integer index = SectionIndexOf(&manager, name);
  EXPECT_TRUE(SectionIndexValid(&manager, index)) << name;
  if (!SectionIndexValid(&manager, index)) return 0;
  const TsGeneralData& section = manager.SectionTable()[static_cast<std::size_t>(index)];
  return static_cast<COLORREF>(hot && section.States > 1 ? section.HotColor : section.Color);
}

// A pixel of the cache as a COLORREF.
COLORREF CacheColour(TBitmap& cache, TPoint at) {
  const DWORD rgb = ColourAt(cache, at.X, at.Y);
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The entries of a window menu naming each caption: the library's items and the system's list.
std::map<std::string, int> ListedCaptions(TMenuItem& windowMenu, int& separators) {
  std::map<std::string, int> listed;
  separators = 0;
  const HMENU popup = windowMenu.Handle();
  for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_FTYPE | MIIM_ID;
    if (!::GetMenuItemInfoA(popup, static_cast<UINT>(i), TRUE, &info)) {
      ADD_FAILURE() << "item " << i;
      continue;
    }
    if (TMenuItem* item = TMenuItem::FromItemData(info.dwItemData)) {
      if (item->IsLine()) ++separators;
      else if (item->Tag() & kWindowListTag) ++listed[item->Caption()];
      continue;
    }
    if (info.fType & MFT_SEPARATOR) {
      ++separators;
      continue;
    }
    char text[64] = {};
    ::GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    std::string caption = text;
    // The system numbers its entries ("&1 Doc 1").
    if (caption.size() > 3 && caption[0] == '&') caption = caption.substr(3);
    ++listed[caption];
  }
  return listed;
}

// The window skinning, the MDI client's handler registered, a manager with the flat skin
// (animations and glows off) and a skinned MDI parent with a File and a Window menu.
class MDISkinning : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    RegisterMDIClientHandler();
    frame_ = NewForm<TForm>(nullptr);
    frame_->SetCaption("Frame");
    frame_->SetFormStyle(fsMDIForm);
    frame_->SetBounds(60, 40, 640, 460);
    menu_ = new TMainMenu(frame_);
    TMenuItem* file = AddItem(menu_->Items(), "&File", 0);
    AddItem(file, "&Open", 0);
    window_ = AddItem(menu_->Items(), "&Window", 9);
    AddItem(window_, "&Tile", 9)->OnClick = TNotifyEvent(&tile_, &TTile::Tile);
    frame_->SetMenu(menu_);
    frame_->SetWindowMenu(window_);
    tile_.frame = frame_;
    skinner_ = NewSkinProvider(frame_);
    // The skin comes after the form, which hears of it like every form of the program.
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.Effects().SetAllowGlowing(false);
      made.SetExtendedBorders(false);
    });
    frame_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(Frame()) != FALSE; }));
    ::SetForegroundWindow(Frame());
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == Frame(); })) << "the frame in front";
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    if (frame_) FreeComponent(frame_);
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
    SetMDIClientHandlerFactory(nullptr);
    ParkCursor();
  }

  struct TTile : TObject {
    void Tile(TObject*) { frame->Tile(); }
    TForm* frame = nullptr;
  };

  TMenuItem* AddItem(TMenuItem* parent, const char* caption, Byte group) {
    auto* item = new TMenuItem(frame_);
    item->SetCaption(caption);
    item->SetGroupIndex(group);
    parent->Add(item);
    return item;
  }

  // A skinned child with a menu of its own (merged between File and Window), made active.
  TForm* NewChild() {
    auto* child = NewForm<TForm>(frame_);
    const std::string number = std::to_string(++made_);
    child->SetCaption("Doc " + number);
    child->SetFormStyle(fsMDIChild);
    child->SetBounds(0, 0, 240, 150);
    child->SetPosition(poDefaultPosOnly);
    auto* menu = new TMainMenu(child);
    auto* document = new TMenuItem(child);
    document->SetCaption("Document " + number);
    document->SetGroupIndex(5);
    menu->Items()->Add(document);
    child->SetMenu(menu);
    childSkinners_[child] = NewSkinProvider(child);
    // A form made while the skin is active is told of it as the skin manager tells its forms.
    PerformSkinCommand(child, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
    child->Show();
    EXPECT_TRUE(PumpUntil([&] { return frame_->ActiveMDIChild() == child; }));
    EXPECT_TRUE(PumpUntilIdle());
    return child;
  }

  HWND Frame() const { return frame_->Handle(); }
  TPoint ScreenOf(HWND window, TPoint inWindow) const {
    const TRect origin = WindowRectOf(window);
    return {origin.Left + inWindow.X, origin.Top + inWindow.Y};
  }
  // A child maximized by a click on its own skinned maximize button.
  void MaximizeByClick(TForm* child) {
    TsSkinProvider* own = childSkinners_[child];
    ASSERT_NE(own->CurrentCache(), nullptr);
    ASSERT_FALSE(own->ButtonMax.Rect.IsEmpty());
    ClickAt(ScreenOf(child->Handle(), Middle(own->ButtonMax.Rect)));
    ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(child->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntil([&] { return skinner_->ChildButtonsInMenuLine(); }));
    ASSERT_TRUE(PumpUntilIdle());
  }
  // Opens the window menu by a click on its bar item; `inside` runs on the watcher thread while it
  // is open (the list window and the popup), then Escape closes it unless `inside` chose an item.
  void WithWindowMenuOpen(const std::function<bool(HWND list, HMENU popup)>& inside) {
    const HMENU bar = ::GetMenu(Frame());
    int position = -1;
    for (int i = 0; i < ::GetMenuItemCount(bar); ++i)
      if (::GetSubMenu(bar, i) == window_->Handle()) position = i;
    ASSERT_GE(position, 0);
    RECT item{};
    ASSERT_TRUE(::GetMenuItemRect(Frame(), bar, static_cast<UINT>(position), &item));
    bool opened = false;
    {
      TWatcher watcher([&] {
        ClickAt(Middle(FromRECT(item)));
        HWND list = nullptr;
        opened = WaitUntil([&] {
          list = ::FindWindowA("#32768", nullptr);
          return list && ::IsWindowVisible(list);
        });
        if (!opened || !inside(list, window_->Handle())) {
          PressKey(VK_ESCAPE);
          PressKey(VK_ESCAPE);
        }
        WaitUntil([] { return !::FindWindowA("#32768", nullptr) || !::IsWindowVisible(::FindWindowA("#32768", nullptr)); });
      });
      PumpUntil([&] {
        HWND list = ::FindWindowA("#32768", nullptr);
        return opened && (!list || !::IsWindowVisible(list));
      });
    }
    EXPECT_TRUE(SettleInput());
    EXPECT_TRUE(opened) << "the window menu opened";
  }

  std::unique_ptr<TsSkinManager> manager_;
  TacWindowSkinning windowSkinning_;
  TForm* frame_ = nullptr;
  TMainMenu* menu_ = nullptr;
  TMenuItem* window_ = nullptr;
  TsSkinProvider* skinner_ = nullptr;
  std::map<TForm*, TsSkinProvider*> childSkinners_;
  TTile tile_;
  int made_ = 0;
};

TEST_F(MDISkinning, TheMenuLineAndTheClientAreaShowTheSkinFromTheFormsCache) {
  NewChild();
  TBitmap* cache = skinner_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  const HMENU bar = ::GetMenu(Frame());
  const TRect frameRect = WindowRectOf(Frame());
  auto inWindow = [&](const RECT& screen) {
    return Rect(screen.left - frameRect.Left, screen.top - frameRect.Top, screen.right - frameRect.Left,
                screen.bottom - frameRect.Top);
  };
  // File, the child's Document 1 (merged), Window: each drawn as a MENUITEM (its edge shows the
  // section's colour), the band right of them the menu line's section.
  ASSERT_EQ(::GetMenuItemCount(bar), 3);
  RECT last{};
  const COLORREF item = SectionColour(*manager_, "MENUITEM", false);
  const TPixels shown = CaptureWindow(Frame());
  for (UINT position = 0; position < 3; ++position) {
    RECT place{};
    ASSERT_TRUE(::GetMenuItemRect(Frame(), bar, position, &place));
    const TRect rect = inWindow(place);
    const TPoint edge{rect.Left + 1, (rect.Top + rect.Bottom) / 2};
    EXPECT_TRUE(Near(CacheColour(*cache, edge), item)) << "item " << position;
    EXPECT_TRUE(Near(shown.At(edge.X, edge.Y), item)) << "item " << position << " on the window";
    last = place;
  }
  const TRect lastRect = inWindow(last);
  const TPoint band{lastRect.Right + 30, (lastRect.Top + lastRect.Bottom) / 2};
  const COLORREF line = SectionColour(*manager_, "MENULINE", skinner_->DrawnActive);
  EXPECT_TRUE(Near(CacheColour(*cache, band), line));
  EXPECT_TRUE(Near(shown.At(band.X, band.Y), line)) << "the menu line on the window";
  ASSERT_NE(skinner_->MenuLineBitmap(), nullptr);
  EXPECT_EQ(skinner_->MenuLineBitmap()->Height(), skinner_->MenuLineCount() * (::GetSystemMetrics(SM_CYMENU) - 1) + 1);

  // The client window: hooked, its area and its edge copied from the cache's "MDIAREA" (the child
  // sits at its top-left).
  const HWND client = frame_->ClientHandle();
  ASSERT_NE(dynamic_cast<TacMDIWnd*>(GetWindowHandler(client)), nullptr);
  const TRect clientRect = RectInWindow(Frame(), client);
  const COLORREF area = SectionColour(*manager_, "MDIAREA", false);
  const TPoint inside{clientRect.Right - 30, clientRect.Bottom - 30};
  const TPoint edge{clientRect.Right - 1, clientRect.Bottom - 30};
  EXPECT_TRUE(Near(CacheColour(*cache, inside), area));
  EXPECT_TRUE(Near(shown.At(inside.X, inside.Y), area)) << "the client area on the window";
  EXPECT_TRUE(Near(shown.At(edge.X, edge.Y), area)) << "the client window's edge";
  SaveScreenshot("mdi-skinned");
}

// A child whose merged items do not fit beside the frame's own: the system's menu bar wraps them
// onto a second line, and the skinner's menu line grows to both lines, with every item drawn where
// the bar has it (the wrapped ones too) and the client window below the two lines.
TEST_F(MDISkinning, MergedChildItemsThatDoNotFitWrapTheMenuLineOntoASecondLine) {
  TForm* child = NewChild();
  TMainMenu* childMenu = child->Menu();
  ASSERT_NE(childMenu, nullptr);
  for (int i = 0; i < 10; ++i) {
    auto* item = new TMenuItem(child);
    item->SetCaption("Merged item " + std::to_string(i));
    item->SetGroupIndex(5);
    childMenu->Items()->Add(item);
  }
  // The parent hears of the child's new items as it does of a new child.
  ::SendMessageA(frame_->ClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->Handle()), 0);
  ::RedrawWindow(Frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  const HMENU bar = ::GetMenu(Frame());
  ASSERT_TRUE(PumpUntil([&] { return ::GetMenuItemCount(bar) == 13; })) << "File, 11 merged items, Window";
  const Integer lineHeight = ::GetSystemMetrics(SM_CYMENU) - 1;
  ASSERT_TRUE(PumpUntil([&] { return skinner_->MenuLineCount() >= 2; })) << "the menu line wraps";
  ASSERT_TRUE(PumpUntil([&] { return !skinner_->SkinData()->BackgroundChanged; }));
  const Integer lines = skinner_->MenuLineCount();
  ::RedrawWindow(Frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);

  TBitmap* cache = skinner_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  cache->FreeContext();
  ::GdiFlush();
  const TRect frameRect = WindowRectOf(Frame());
  const COLORREF item = SectionColour(*manager_, "MENUITEM", false);
  const COLORREF line = SectionColour(*manager_, "MENULINE", skinner_->DrawnActive);
  const TPixels shown = CaptureWindow(Frame());
  RECT first{};
  ASSERT_TRUE(::GetMenuItemRect(Frame(), bar, 0, &first));
  Integer lastBottom = 0;
  TRect lastOnSecondLine;
  int wrapped = 0;
  for (UINT position = 0; position < 13; ++position) {
    SCOPED_TRACE(::testing::Message() << "item " << position);
    RECT place{};
    ASSERT_TRUE(::GetMenuItemRect(Frame(), bar, position, &place));
    const TRect rect = Rect(place.left - frameRect.Left, place.top - frameRect.Top, place.right - frameRect.Left,
                            place.bottom - frameRect.Top);
    const TPoint edge{rect.Left + 1, (rect.Top + rect.Bottom) / 2};
    EXPECT_TRUE(Near(CacheColour(*cache, edge), item));
    EXPECT_TRUE(Near(shown.At(edge.X, edge.Y), item)) << "on the window";
    lastBottom = std::max<Integer>(lastBottom, rect.Bottom);
    if (place.top >= first.bottom) {
      ++wrapped;
      lastOnSecondLine = rect;
    }
  }
  EXPECT_GT(wrapped, 0) << "items on the second line";
  EXPECT_EQ(lines, (lastBottom - (first.top - frameRect.Top) + lineHeight / 2) / lineHeight);
  // The second line's band right of its last item is the menu line's section.
  const TPoint band{lastOnSecondLine.Right + 20, (lastOnSecondLine.Top + lastOnSecondLine.Bottom) / 2};
  EXPECT_TRUE(Near(CacheColour(*cache, band), line));
  EXPECT_TRUE(Near(shown.At(band.X, band.Y), line)) << "the second line on the window";
  ASSERT_NE(skinner_->MenuLineBitmap(), nullptr);
  EXPECT_EQ(skinner_->MenuLineBitmap()->Height(), lines * lineHeight + 1);
  // The client window starts below the two lines.
  EXPECT_GE(RectInWindow(Frame(), frame_->ClientHandle()).Top, lastBottom);
  SaveScreenshot("mdi-wrapped-merged-items");
}

// A frame whose menu merges automatically (AutoMerge) leaves its menu bar to the system: the
// skinner paints no menu line and hands the menu to the menu skinner only as far as popups go.
TEST_F(MDISkinning, AMenuThatMergesAutomaticallyHasNoSkinnedMenuLine) {
  ASSERT_TRUE(skinner_->MenuLineVisible());
  ASSERT_TRUE(skinner_->HasOwnMenuBar());
  menu_->SetAutoMerge(true);
  skinner_->InvalidateNonClient();
  EXPECT_FALSE(skinner_->MenuLineVisible());
  EXPECT_FALSE(skinner_->HasOwnMenuBar());
  ::RedrawWindow(Frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntil([&] { return !skinner_->SkinData()->BackgroundChanged; }));
  TBitmap* cache = skinner_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  cache->FreeContext();
  ::GdiFlush();
  const HMENU bar = ::GetMenu(Frame());
  const TRect frameRect = WindowRectOf(Frame());
  const COLORREF item = SectionColour(*manager_, "MENUITEM", false);
  const COLORREF line = SectionColour(*manager_, "MENULINE", skinner_->DrawnActive);
  ASSERT_GT(::GetMenuItemCount(bar), 0) << "the frame's menu bar has items";
  const TPixels shown = CaptureWindow(Frame());
  for (int position = 0; position < ::GetMenuItemCount(bar); ++position) {
    SCOPED_TRACE(::testing::Message() << "item " << position);
    RECT place{};
    ASSERT_TRUE(::GetMenuItemRect(Frame(), bar, static_cast<UINT>(position), &place));
    const TPoint edge{place.left - frameRect.Left + 1, (place.top + place.bottom) / 2 - frameRect.Top};
    EXPECT_FALSE(Near(CacheColour(*cache, edge), item)) << "a skinned item in the cache";
    EXPECT_FALSE(Near(CacheColour(*cache, edge), line)) << "the skinned menu line in the cache";
    EXPECT_FALSE(Near(shown.At(edge.X, edge.Y), item)) << "a skinned item on the window";
    EXPECT_FALSE(Near(shown.At(edge.X, edge.Y), line)) << "the skinned menu line on the window";
  }
  SaveScreenshot("mdi-auto-merge");
  menu_->SetAutoMerge(false);
  skinner_->InvalidateNonClient();
}

TEST_F(MDISkinning, TilingAndCascadingPlaceTheChildrenAndTellTheFormSkinner) {
  TForm* first = NewChild();
  TForm* second = NewChild();
  ASSERT_EQ(frame_->ActiveMDIChild(), second);
  const HWND client = frame_->ClientHandle();
  for (const UINT request : {static_cast<UINT>(WM_MDITILE), static_cast<UINT>(WM_MDICASCADE)}) {
    SCOPED_TRACE(request == WM_MDITILE ? "tile" : "cascade");
    const HWND active = second->Handle();
    ::SetWindowLongPtrA(active, GWL_STYLE, ::GetWindowLongPtrA(active, GWL_STYLE) | WS_SYSMENU);
    ::SendMessageA(client, request, request == WM_MDITILE ? MDITILE_VERTICAL : 0, 0);
    // The active child keeps no system menu of its own (the skinner draws the one in the menu line).
    EXPECT_EQ(::GetWindowLongPtrA(active, GWL_STYLE) & WS_SYSMENU, 0);
    const TRect a = WindowRectOf(first->Handle()), b = WindowRectOf(second->Handle());
    if (request == WM_MDITILE) {
      // Side by side, sharing no pixel.
      EXPECT_TRUE(a.Right <= b.Left || b.Right <= a.Left) << a.Left << "-" << a.Right << " " << b.Left << "-" << b.Right;
    } else {
      // One over the other, each further down and to the right.
      EXPECT_NE(a.Left, b.Left);
      EXPECT_EQ(a.Left < b.Left, a.Top < b.Top);
    }
    ASSERT_TRUE(PumpUntilIdle());
    SaveScreenshot(request == WM_MDITILE ? "mdi-tiled" : "mdi-cascaded");
  }
}

TEST_F(MDISkinning, TheClientWindowPrintsAtAMovedOriginWhatItPrintsAtTheOrigin) {
  NewChild();
  const HWND client = frame_->ClientHandle();
  const TRect bounds = WindowRectOf(client);
  const Integer width = bounds.Width(), height = bounds.Height();
  auto print = [&](TPoint offset) {
    TBitmap picture(width + offset.X, height + offset.Y, pf32bit);
    const HDC dc = picture.Canvas()->Handle();
    {
      const TSavedDC saved(dc);
      MoveWindowOrg(dc, offset.X, offset.Y);
      ::SendMessageA(client, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    }
    ::GdiFlush();
    std::vector<DWORD> part;
    for (Integer y = 0; y < height; ++y)
      for (Integer x = 0; x < width; ++x) {
        DWORD value = 0;
        std::memcpy(&value, picture.Dib().ScanLine(offset.Y + y) + (offset.X + x) * 4, 4);
        part.push_back(value & 0x00FFFFFF);
      }
    return part;
  };
  const std::vector<DWORD> atOrigin = print({0, 0});
  const std::vector<DWORD> atOffset = print({37, 23});
  int differing = 0;
  for (std::size_t i = 0; i < atOrigin.size(); ++i) differing += atOrigin[i] != atOffset[i] ? 1 : 0;
  EXPECT_EQ(differing, 0);
  const COLORREF area = SectionColour(*manager_, "MDIAREA", false);
  const DWORD areaPixel = (GetRValue(area) << 16) | (GetGValue(area) << 8) | GetBValue(area);
  EXPECT_EQ(atOrigin[static_cast<std::size_t>((height - 20) * width + width - 20)], areaPixel);
}

// The left mouse button held down or let go where the pointer is.
void LeftButton(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  ::SendInput(1, &input, sizeof input);
  EXPECT_TRUE(SettleInput()) << (down ? "the press" : "the release") << " not handled";
}

TEST_F(MDISkinning, ADraggedThumbMovesTheChildrenOnceWhenLetGo) {
  TForm* child = NewChild();
  // A child far below the client area gives the client window a vertical bar, once the system works
  // the bars out again (as it does after a child's move by the user). Wine works them out only for a
  // client that still has a bar's style, which it took away while no child needed one.
  child->SetBounds(10, 900, 250, 160);
  const HWND client = frame_->ClientHandle();
  ::SetWindowLongPtrA(client, GWL_STYLE, ::GetWindowLongPtrA(client, GWL_STYLE) | WS_VSCROLL | WS_HSCROLL);
  using TCalcChildScroll = void(WINAPI*)(HWND, INT);
  const auto calcChildScroll = reinterpret_cast<TCalcChildScroll>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("user32.dll"), "CalcChildScroll")));
  ASSERT_NE(calcChildScroll, nullptr);
  calcChildScroll(client, SB_BOTH);
  ::SendMessageA(client, 0x3F, 0, 0);  // the system's notice that the bars were worked out
  ASSERT_TRUE(PumpUntilIdle());
  auto* handler = dynamic_cast<TacMDIWnd*>(GetWindowHandler(client));
  ASSERT_NE(handler, nullptr);
  ASSERT_TRUE(handler->VertBar && handler->VertBar->InFrame);
  const TRect bar = handler->GetVScrollRect();
  handler->VertBar->ReadScrollInfo(client);
  const TacThumbGeometry thumb = ThumbGeometry(handler->VertBar->Range(), bar.Top, bar.Height(),
                                               GetScrollMetric(*handler->VertBar, 0, false),
                                               handler->VertBar->MinThumbLength);
  const TPoint grab{(bar.Left + bar.Right) / 2, thumb.Position + thumb.Length / 2};
  const TRect before = WindowRectOf(child->Handle());
  // Where the thumb let go 80 pixels lower stands in the range: the children move by that much.
  const Integer arrow = GetScrollMetric(*handler->VertBar, 0, false);
  const Integer trackStart = bar.Top + arrow, trackEnd = bar.Bottom - arrow;
  const TacScrollRange range = handler->VertBar->Range();
  const Integer dropped = DragPosition(
      range, DragThumbStart(grab.Y + 80, grab.Y - thumb.Position, trackStart, trackEnd, thumb.Length), trackStart,
      trackEnd, thumb.Length);
  ASSERT_GT(dropped, range.Pos);

  MoveTo(grab);
  LeftButton(true);
  for (int step = 1; step <= 4; ++step) {
    MoveTo({grab.X, grab.Y + step * 20});
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(WindowRectOf(child->Handle()).Top, before.Top) << "step " << step;
  }
  SaveScreenshot("mdi-thumb-held");
  LeftButton(false);
  const TRect after = WindowRectOf(child->Handle());
  SaveScreenshot("mdi-thumb-let-go");
  EXPECT_EQ(before.Top - after.Top, dropped - range.Pos);
  EXPECT_EQ(after.Left, before.Left);
  // Let go, nothing moves on by itself, also once the bar's timers (a held arrow's delay and
  // repeat) would have ticked.
  ASSERT_TRUE(PumpPastTimer(kScrollDelayMs + 2 * kScrollRepeatMs));
  EXPECT_EQ(WindowRectOf(child->Handle()).Top, after.Top);
}

TEST_F(MDISkinning, ASkinWithoutAnMDIAreaFillsTheClientWindowWithTheCaptionColour) {
  NewChild();
  const HWND client = frame_->ClientHandle();
  ASSERT_NE(dynamic_cast<TacMDIWnd*>(GetWindowHandler(client)), nullptr);
  // The skin loses its "MDIAREA" (put back before the skin goes, so nothing else sees the gap).
  const Integer index = SectionIndexOf(manager_.get(), "MDIAREA");
  ASSERT_TRUE(SectionIndexValid(manager_.get(), index));
  TsGeneralData& section = manager_->SectionTable()[static_cast<std::size_t>(index)];
  const COLORREF area = SectionColour(*manager_, "MDIAREA", false);
  section.SectionName = "MDIAREA-GONE";
  const auto putBack = std::unique_ptr<TsGeneralData, void (*)(TsGeneralData*)>(
      &section, [](TsGeneralData* gone) { gone->SectionName = "MDIAREA"; });
  const auto caption = static_cast<COLORREF>(ColorToRGB(skinner_->CaptionColor()));
  ASSERT_FALSE(Near(caption, area)) << "the fixture tells the two apart";

  RepaintMDIParentFrame(true);
  ASSERT_TRUE(PumpUntilIdle());
  const TRect clientRect = RectInWindow(Frame(), client);
  const TPixels shown = CaptureWindow(Frame());
  const TPoint inside{clientRect.Right - 30, clientRect.Bottom - 30};
  const TPoint edge{clientRect.Right - 1, clientRect.Bottom - 30};
  EXPECT_TRUE(Near(shown.At(inside.X, inside.Y), caption)) << "the client area";
  EXPECT_TRUE(Near(shown.At(edge.X, edge.Y), caption)) << "the client window's edge";
  SaveScreenshot("mdi-no-area-section");
}

TEST_F(MDISkinning, AMaximizedChildsButtonsInTheMenuLineAnswerTheirCodesAndActOnRealClicks) {
  struct TCase {
    Integer code;
    const char* what;
    std::function<bool(HWND child)> done;
  };
  const TCase cases[] = {
      {kChildMaximizeCode, "restore", [](HWND child) { return !::IsZoomed(child) && !::IsIconic(child); }},
      {kChildMinimizeCode, "minimize", [](HWND child) { return ::IsIconic(child) != FALSE; }},
      {kChildCloseCode, "close", [](HWND child) { return !::IsWindow(child); }},
  };
  for (const TCase& each : cases) {
    SCOPED_TRACE(each.what);
    TForm* child = NewChild();
    const HWND childWindow = child->Handle();
    MaximizeByClick(child);
    ASSERT_NE(skinner_->CurrentCache(), nullptr);
    TacTitleButtonState* button = skinner_->ButtonByCode(each.code);
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->Rect.IsEmpty());
    // In the menu line, at its right end.
    const Integer menuTop = ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION);
    EXPECT_GE(button->Rect.Top, menuTop - 2);
    EXPECT_GT(button->Rect.Left, frame_->Width() / 2);
    const TPoint centre = ScreenOf(Frame(), Middle(button->Rect));
    EXPECT_EQ(::SendMessageA(Frame(), WM_NCHITTEST, 0, MAKELPARAM(centre.X, centre.Y)), each.code);
    // Painted on the window as in the cache.
    TBitmap* cache = skinner_->CurrentCache();
    const TPixels shown = CaptureWindow(Frame());
    const TPoint inWindow = Middle(button->Rect);
    EXPECT_TRUE(Near(shown.At(inWindow.X, inWindow.Y), CacheColour(*cache, inWindow)));
    if (each.code == kChildCloseCode) SaveScreenshot("mdi-maximized-child-buttons");

    ClickAt(centre);
    EXPECT_TRUE(PumpUntil([&] { return each.done(childWindow); }));
    ASSERT_TRUE(PumpUntilIdle());
    // The frame held back while the child changed is not left waiting.
    EXPECT_EQ(skinner_->SkinData()->UpdateCount, 0);
    EXPECT_FALSE(skinner_->SkinData()->Updating);
    // The buttons stay only while the active child is maximized (a closed maximized child hands
    // the maximized state on to the next).
    TForm* active = frame_->ActiveMDIChild();
    EXPECT_EQ(skinner_->ChildButtonsInMenuLine(), active && ::IsZoomed(active->Handle()));
  }
}

// Above the skinner of a child: runs `After` once the skinner is done with a WM_SYSCOMMAND SC_RESTORE.
class TRestoreWatch : public TObject {
 public:
  void Install(TControl* control) {
    hook_ = TacWindowProcHook::Install(control, TWndMethod(this, &TRestoreWatch::Handle));
  }
  void Release() {
    if (hook_) hook_->Release();
    hook_ = nullptr;
  }
  void Handle(TMessage& message) {
    hook_->CallSaved(message);
    if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_RESTORE && After) After();
  }
  std::function<void()> After;

 private:
  TacWindowProcHook* hook_ = nullptr;
};

// The program's own drawing on a child's client (its OnPaint).
struct TDrawnSquare : TObject {
  void Paint(TObject*) {
    const TOwnedBrush brush(::CreateSolidBrush(kColour));
    const RECT rect{kPlace.Left, kPlace.Top, kPlace.Right, kPlace.Bottom};
    ::FillRect(form->Canvas()->Handle(), &rect, brush.Get());
  }
  static constexpr COLORREF kColour = RGB(10, 200, 30);
  static constexpr TRect kPlace{20, 20, 70, 60};
  TForm* form = nullptr;
};

// A maximized child restored by a click on its restore button in the menu line uncovers the other
// children: when the command returns they have been painted whole, the program's own drawing in
// their client too, not only erased to the skin's background (the restore redraws them, and so does
// the frame's repaint that ends it). The system erases what it uncovers and leaves the client paint
// to the next reading of messages, which follows at once: the screen a user sees differs only until
// then, so the state is read as the command returns (what is left of the other child to paint, and
// its pixels).
TEST_F(MDISkinning, AfterARestoreTheChildrenItUncoversAreLeftWithNothingToPaint) {
  TForm* other = NewChild();
  other->SetBounds(300, 10, 240, 150);
  TDrawnSquare drawing;
  drawing.form = other;
  other->OnPaint = TNotifyEvent(&drawing, &TDrawnSquare::Paint);
  TForm* child = NewChild();
  child->SetBounds(10, 10, 240, 150);
  ASSERT_TRUE(PumpUntilIdle());
  MaximizeByClick(child);
  TacTitleButtonState* restore = skinner_->ButtonByCode(kChildMaximizeCode);
  ASSERT_NE(restore, nullptr);
  ASSERT_FALSE(restore->Rect.IsEmpty());
  // The square in the other child's window coordinates.
  POINT origin{0, 0};
  ::ClientToScreen(other->Handle(), &origin);
  const TRect otherRect = WindowRectOf(other->Handle());
  const TPoint square{origin.x - otherRect.Left + (TDrawnSquare::kPlace.Left + TDrawnSquare::kPlace.Right) / 2,
                      origin.y - otherRect.Top + (TDrawnSquare::kPlace.Top + TDrawnSquare::kPlace.Bottom) / 2};
  int region = ERROR;
  COLORREF atReturn = CLR_INVALID;
  TRestoreWatch watch;
  watch.Install(child);
  watch.After = [&] {
    TRegion left(TRect{0, 0, 0, 0});
    region = ::GetUpdateRgn(other->Handle(), left.Get(), FALSE);
    atReturn = CaptureWindow(other->Handle()).At(square.X, square.Y);
  };
  ClickAt(ScreenOf(Frame(), Middle(restore->Rect)));
  ASSERT_TRUE(PumpUntil([&] { return !::IsZoomed(child->Handle()); }));
  ASSERT_TRUE(PumpUntilIdle());
  watch.After = nullptr;
  watch.Release();
  ASSERT_EQ(CaptureWindow(other->Handle()).At(square.X, square.Y), TDrawnSquare::kColour) << "the drawing, settled";
  EXPECT_EQ(region, NULLREGION) << "the other child's client left to paint as the restore returned";
  EXPECT_EQ(atReturn, TDrawnSquare::kColour) << "the program's drawing as the restore returned";
}

// The left mouse button by real input, settled.
void LeftButtonBySystem(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  ::SendInput(1, &input, sizeof input);
  EXPECT_TRUE(SettleInput()) << (down ? "the press" : "the release") << " not handled";
}

TEST_F(MDISkinning, AMaximizedChildsButtonsShowHoverAndPressWhenTheMenuLineWraps) {
  for (int i = 0; i < 16; ++i) AddItem(menu_->Items(), ("&Menu item " + std::to_string(i)).c_str(), 20 + i);
  TForm* child = NewChild();
  MaximizeByClick(child);
  ASSERT_TRUE(skinner_->ChildButtonsInMenuLine());
  ASSERT_GE(skinner_->MenuLineCount(), 2) << "the menu line wraps";
  TacTitleButtonState* close = skinner_->ButtonByCode(kChildCloseCode);
  ASSERT_NE(close, nullptr);
  const TPoint inWindow = Middle(close->Rect);
  const COLORREF normal = CaptureWindow(Frame()).At(inWindow.X, inWindow.Y);

  MoveTo(ScreenOf(Frame(), inWindow));
  ASSERT_TRUE(PumpUntil([&] { return close->State == tbsHot; }));
  ASSERT_TRUE(PumpUntilIdle());
  const COLORREF hot = CaptureWindow(Frame()).At(inWindow.X, inWindow.Y);
  EXPECT_FALSE(Near(hot, normal)) << "the hover shows";
  EXPECT_TRUE(Near(hot, CacheColour(*skinner_->CurrentCache(), inWindow)));
  SaveScreenshot("mdi-wrapped-menu-line-child-button-hot");

  LeftButtonBySystem(true);
  ASSERT_TRUE(PumpUntil([&] { return close->State == tbsPressed; }));
  ASSERT_TRUE(PumpUntilIdle());
  const COLORREF pressed = CaptureWindow(Frame()).At(inWindow.X, inWindow.Y);
  EXPECT_FALSE(Near(pressed, hot)) << "the press shows";
  MoveTo(ScreenOf(Frame(), {inWindow.X - 200, inWindow.Y + 200}));
  LeftButtonBySystem(false);
  EXPECT_TRUE(::IsWindow(child->Handle())) << "released away from the button";
}

TEST_F(MDISkinning, AChildButtonDrawnDimmedDoesNotPressWhicheverChildWasRememberedLast) {
  // The active child cannot be minimised: its minimize button in the menu line is drawn dimmed,
  // and a click on it does nothing, also when another child (one that could) is the one
  // remembered as last activated.
  TForm* other = NewChild();
  TForm* child = NewChild();
  child->SetBorderIcons({biSystemMenu, biMaximize});
  ASSERT_TRUE(PumpUntilIdle());
  MaximizeByClick(child);
  SetActiveMDIChildProvider(childSkinners_[other]);
  ASSERT_TRUE(skinner_->ChildButtonsInMenuLine());
  TacTitleButtonState* minimize = skinner_->ButtonByCode(kChildMinimizeCode);
  ASSERT_NE(minimize, nullptr);
  ASSERT_FALSE(minimize->Rect.IsEmpty());
  const TPoint centre = ScreenOf(Frame(), Middle(minimize->Rect));
  ASSERT_EQ(::SendMessageA(Frame(), WM_NCHITTEST, 0, MAKELPARAM(centre.X, centre.Y)), kChildMinimizeCode);
  ClickAt(centre);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(::IsIconic(child->Handle()));
  EXPECT_TRUE(::IsZoomed(child->Handle()));
}

TEST_F(MDISkinning, AMaximizedChildsButtonsStayOverTheMenuLineWhileTheMenuLoopRuns) {
  TForm* child = NewChild();
  auto* hook = dynamic_cast<TsMDIForm*>(skinner_->MDISupport());
  ASSERT_NE(hook, nullptr);
  // The icons window's handle as the watcher sees it while the menu is open (the main thread sits
  // in the system's menu loop meanwhile and changes nothing).
  auto iconsWindow = [&] { return hook->IconsWindow() ? hook->IconsWindow()->Form().Handle() : nullptr; };

  HWND withoutMaximized = nullptr;
  WithWindowMenuOpen([&](HWND, HMENU) {
    withoutMaximized = iconsWindow();
    return false;
  });
  EXPECT_EQ(withoutMaximized, nullptr) << "no child is maximized: no icons window";

  MaximizeByClick(child);
  TacTitleButtonState* close = skinner_->ButtonByCode(kChildCloseCode);
  ASSERT_NE(close, nullptr);
  TRect closeOnScreen = close->Rect;
  closeOnScreen.Offset(WindowRectOf(Frame()).Left, WindowRectOf(Frame()).Top);
  const TPoint centre = Middle(closeOnScreen);
  const COLORREF cached = CacheColour(*skinner_->CurrentCache(), Middle(close->Rect));
  HWND icons = nullptr;
  HWND underCursor = nullptr;
  bool visible = false;
  bool inMenu = false;
  TRect place;
  COLORREF shown = 0;
  WithWindowMenuOpen([&](HWND, HMENU) {
    WaitUntil([&] { return iconsWindow() != nullptr; });
    icons = iconsWindow();
    if (!icons) return false;
    inMenu = skinner_->InMDIMenu;
    visible = ::IsWindowVisible(icons) != FALSE;
    place = WindowRectOf(icons);
    underCursor = ::WindowFromPoint({centre.X, centre.Y});
    const TPixels pixels = CaptureWindow(icons);
    shown = pixels.At(centre.X - place.Left, centre.Y - place.Top);
    SaveScreenshot("mdi-icons-in-menu-loop");
    return false;
  });
  ASSERT_NE(icons, nullptr) << "the icons window while the menu loop runs";
  EXPECT_TRUE(visible);
  EXPECT_TRUE(inMenu);
  EXPECT_EQ(Intersection(place, closeOnScreen), closeOnScreen) << "it covers the child's close button";
  EXPECT_EQ(underCursor, icons) << "over the menu line";
  EXPECT_TRUE(Near(shown, cached)) << "it shows the button as the cache has it";
  // The loop over, the window goes and the frame's menu line shows the buttons again.
  EXPECT_EQ(iconsWindow(), nullptr);
  EXPECT_FALSE(::IsWindow(icons));
  EXPECT_FALSE(skinner_->InMDIMenu);
  EXPECT_EQ(::WindowFromPoint({centre.X, centre.Y}), Frame());
  EXPECT_TRUE(::IsZoomed(child->Handle()));
}

// The keyboard menu from a skinned child that has the focus: Alt and a letter, which the system
// sends to the child as its keyboard-menu command, open the frame's menu item of that letter.
TEST_F(MDISkinning, AltAndALetterInAChildOpenTheFramesMenu) {
  TForm* child = NewChild();
  ASSERT_TRUE(menu_->OwnerDraw()) << "the skinned bar's items are owner-drawn: the frame finds the letter";
  ASSERT_EQ(::GetFocus(), child->Handle());
  TMenuItem* file = menu_->Items()->Items(0);
  HMENU opened = nullptr;
  {
    TWatcher watcher([&] {
      PressKey('F', TModifier::Alt);
      HWND list = nullptr;
      if (WaitUntil([&] {
            list = ::FindWindowA("#32768", nullptr);
            return list && ::IsWindowVisible(list);
          }))
        opened = reinterpret_cast<HMENU>(::SendMessageA(list, MN_GETHMENU, 0, 0));
      PressKey(VK_ESCAPE);
      PressKey(VK_ESCAPE);
      WaitUntil([] {
        const HWND list = ::FindWindowA("#32768", nullptr);
        return !list || !::IsWindowVisible(list);
      });
    });
    PumpUntil([&] {
      HWND list = ::FindWindowA("#32768", nullptr);
      return opened && (!list || !::IsWindowVisible(list));
    }, 3000);
  }
  EXPECT_TRUE(SettleInput());
  EXPECT_EQ(opened, file->Handle()) << "the File menu opened";
}

TEST_F(MDISkinning, TheWindowMenuListsEveryChildOnceHoweverOftenItOpensAndAClickActivatesOne) {
  TForm* first = NewChild();
  TForm* second = NewChild();
  NewChild();
  for (int round = 0; round < 2; ++round) {
    WithWindowMenuOpen([](HWND, HMENU) { return false; });
    int separators = 0;
    EXPECT_EQ(ListedCaptions(*window_, separators),
              (std::map<std::string, int>{{"Doc 1", 1}, {"Doc 2", 1}, {"Doc 3", 1}}))
        << "round " << round;
    EXPECT_EQ(separators, 1) << "round " << round;
  }
  // A click on the first child's entry brings it to the front.
  WithWindowMenuOpen([&](HWND list, HMENU popup) {
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_DATA;
      ::GetMenuItemInfoA(popup, static_cast<UINT>(i), TRUE, &info);
      TMenuItem* entry = TMenuItem::FromItemData(info.dwItemData);
      RECT place{};
      if (entry && (entry->Tag() & kWindowListTag) && entry->Caption() == "Doc 1" &&
          ::GetMenuItemRect(list, popup, static_cast<UINT>(i), &place)) {
        ClickAt(Middle(FromRECT(place)));
        return true;
      }
    }
    return false;
  });
  EXPECT_TRUE(PumpUntil([&] { return frame_->ActiveMDIChild() == first; }));

  // An entry whose child closed meanwhile does nothing.
  TMenuItem* stale = nullptr;
  for (Integer i = 0; i < window_->Count(); ++i)
    if (window_->Items(i)->Caption() == "Doc 2") stale = window_->Items(i);
  ASSERT_NE(stale, nullptr);
  second->Close();
  ASSERT_TRUE(PumpUntil([&] { return frame_->MDIChildCount() == 2; }));
  stale->Click();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(frame_->ActiveMDIChild(), first);

  // The skin goes: the system's own list names each child once again.
  manager_->SetActive(false);
  ASSERT_TRUE(PumpUntilIdle());
  WithWindowMenuOpen([](HWND, HMENU) { return false; });
  int separators = 0;
  EXPECT_EQ(ListedCaptions(*window_, separators), (std::map<std::string, int>{{"Doc 1", 1}, {"Doc 3", 1}}));
}

// The program's own items of the window menu whose tags have the list's bit (512 to 1023) are the
// program's: the list frees only the items it made, each time the menu opens.
TEST_F(MDISkinning, TheWindowMenuKeepsTheProgramsOwnItemsWhoseTagsHaveTheListsBit) {
  TMenuItem* arrange = AddItem(window_, "&Arrange", 9);
  arrange->SetTag(kWindowListTag | 0x1FF);
  NewChild();
  NewChild();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    WithWindowMenuOpen([](HWND, HMENU) { return false; });
    // Read from the menu, not through the program's pointer (a freed item's address may be a
    // new one's).
    int separators = 0;
    EXPECT_EQ(ListedCaptions(*window_, separators),
              (std::map<std::string, int>{{"&Arrange", 1}, {"Doc 1", 1}, {"Doc 2", 1}}))
        << "the program's item was freed";
    EXPECT_GE(window_->IndexOf(arrange), 0);
  }
}

TEST_F(MDISkinning, TheHookConnectsOnceGoesWithTheSkinAndNeedsAClientAndAHandlerFactory) {
  const HWND client = frame_->ClientHandle();
  const auto classProcedure = static_cast<LONG_PTR>(::GetClassLongPtrA(client, GCLP_WNDPROC));
  TacMainWnd* handler = GetWindowHandler(client);
  ASSERT_NE(dynamic_cast<TacMDIWnd*>(handler), nullptr);
  auto* hook = dynamic_cast<TsMDIForm*>(skinner_->MDISupport());
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(MDIParentProvider(), skinner_);
  hook->Connect();
  hook->Connect();
  EXPECT_EQ(GetWindowHandler(client), handler) << "connected twice, one handler";

  // The skin goes: so does the hook, and the client window has its own procedure back.
  manager_->SetActive(false);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(skinner_->MDISupport(), nullptr);
  EXPECT_EQ(GetWindowHandler(client), nullptr);
  EXPECT_EQ(::GetWindowLongPtrA(client, GWLP_WNDPROC), classProcedure);
  {
    // Hooking over a skin data that is not skinned makes no handler.
    TsMDIForm unskinned(*skinner_);
    unskinned.HookClient();
    EXPECT_FALSE(unskinned.Hooked());
  }
  manager_->SetActive(true);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_NE(skinner_->MDISupport(), nullptr);
  EXPECT_NE(dynamic_cast<TacMDIWnd*>(GetWindowHandler(client)), nullptr) << "hooked again with the skin";
  {
    // Without a handler factory, and for a form without a client window, nothing is hooked.
    SetMDIClientHandlerFactory(nullptr);
    TsMDIForm noFactory(*skinner_);
    noFactory.HookClient();
    EXPECT_FALSE(noFactory.Hooked());
    RegisterMDIClientHandler();
    TForm* plain = NewForm<TForm>(frame_);
    TsSkinProvider* plainSkinner = NewSkinProvider(plain);
    TsMDIForm noClient(*plainSkinner);
    noClient.Connect();
    EXPECT_FALSE(noClient.Hooked());
  }
  // Freed while hooked, the hook gives the client window its procedure back.
  skinner_->SetMDIFormHook(false);
  EXPECT_EQ(GetWindowHandler(client), nullptr);
  EXPECT_EQ(::GetWindowLongPtrA(client, GWLP_WNDPROC), classProcedure);
  // The parent's skinner gone, nothing names it any more: a child's repaint of its frame does
  // nothing.
  FreeComponent(frame_);
  frame_ = nullptr;
  EXPECT_EQ(MDIParentProvider(), nullptr);
  EXPECT_EQ(ActiveMDIChildProvider(), nullptr);
  RepaintMDIParentFrame(true);
}

// What the system tells one window while a test acts: the messages sent to it, each with whether
// the window was visible as it came (a thread hook sees them before any procedure of the window).
class TSentMessages {
 public:
  explicit TSentMessages(HWND window) {
    watched_ = window;
    seen_.clear();
    hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &TSentMessages::Proc, nullptr, ::GetCurrentThreadId());
  }
  ~TSentMessages() { Stop(); }
  TSentMessages(const TSentMessages&) = delete;
  TSentMessages& operator=(const TSentMessages&) = delete;
  void Stop() {
    if (hook_) ::UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
  }
  struct TSeen {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    bool Visible;
  };
  const std::vector<TSeen>& Seen() const { return seen_; }

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->hwnd == watched_)
      seen_.push_back({sent->message, sent->wParam, sent->lParam, ::IsWindowVisible(sent->hwnd) != FALSE});
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline HWND watched_ = nullptr;
  static inline std::vector<TSeen> seen_;
  HHOOK hook_ = nullptr;
};

TEST_F(MDISkinning, AChildIsHiddenWhileTheSystemMaximizesItAndShownSkinnedAfterwards) {
  TForm* child = NewChild();
  const HWND window = child->Handle();
  TSentMessages sent(window);
  MaximizeByClick(child);
  sent.Stop();
  // The system asks for the maximized size as it begins: by then the child counts as hidden, so
  // none of the system's own drawing of it reaches the screen.
  int asked = 0;
  for (const TSentMessages::TSeen& seen : sent.Seen()) {
    if (seen.Msg != WM_GETMINMAXINFO) continue;
    ++asked;
    EXPECT_FALSE(seen.Visible) << "the maximise begins with the child hidden";
  }
  EXPECT_GE(asked, 1);
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_TRUE(::IsZoomed(window));
  // Shown once maximized, from its skinner's cache.
  TsSkinProvider* own = childSkinners_[child];
  TBitmap* cache = own->CurrentCache();
  ASSERT_NE(cache, nullptr);
  const TPoint inside{own->LeftFrameWidth() + 20, own->TopFrameHeight() + 20};
  const TPixels shown = CaptureWindow(window);
  EXPECT_TRUE(Near(shown.At(inside.X, inside.Y), CacheColour(*cache, inside)));
  SaveScreenshot("mdi-child-maximized-hidden-meanwhile");
}

TEST_F(MDISkinning, ANewChildOpensMaximizedWhenTheActiveChildIsMaximized) {
  struct TCase {
    const char* what;
    bool activeMaximized;
  };
  const TCase cases[] = {{"active child normal", false}, {"active child maximized", true}};
  for (const TCase& each : cases) {
    SCOPED_TRACE(each.what);
    TForm* before = NewChild();
    if (each.activeMaximized) MaximizeByClick(before);
    TForm* opened = NewChild();
    EXPECT_TRUE(PumpUntil([&] { return (::IsZoomed(opened->Handle()) != FALSE) == each.activeMaximized; }));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(::IsZoomed(opened->Handle()) != FALSE, each.activeMaximized);
    EXPECT_FALSE(::IsZoomed(before->Handle()));
    EXPECT_EQ(frame_->ActiveMDIChild(), opened);
    EXPECT_FALSE(OpenChildMaximized()) << "the flag goes with the first paint";
    // The parent's menu line shows the new child's buttons, and they are that child's.
    EXPECT_EQ(skinner_->ChildButtonsInMenuLine(), each.activeMaximized);
    if (each.activeMaximized) {
      EXPECT_EQ(ActiveMDIChildProvider(), childSkinners_[opened]);
      SaveScreenshot("mdi-new-child-opened-maximized");
    }
    before->Close();
    opened->Close();
    ASSERT_TRUE(PumpUntil([&] { return frame_->MDIChildCount() == 0; }));
    ASSERT_TRUE(PumpUntilIdle());
  }
}

// A child opening maximized (the active one is) brings its buttons into the parent's menu line
// once it is shown. A repaint of the frame the program's OnShow asks for meanwhile (as one showing
// its progress while it opens a document does) comes while the child is maximized but not yet
// shown: the menu line shows no buttons then, the parent's look is not made anew half way.
TEST_F(MDISkinning, AChildOpeningMaximizedBringsItsButtonsIntoTheMenuLineOnceShown) {
  struct TShowProbe : TObject {
    void Shown(TObject*) {
      ::RedrawWindow(frame, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
      during = CaptureWindow(frame);
      zoomed = ::IsZoomed(child->Handle()) != FALSE;
    }
    HWND frame = nullptr;
    TForm* child = nullptr;
    bool zoomed = false;
    TPixels during;
  } probe;
  probe.frame = Frame();
  MaximizeByClick(NewChild());
  // The child the program opens, its OnShow asking for the repaint.
  auto* child = NewForm<TForm>(frame_);
  child->SetCaption("Opened");
  child->SetFormStyle(fsMDIChild);
  child->SetBounds(0, 0, 240, 150);
  childSkinners_[child] = NewSkinProvider(child);
  PerformSkinCommand(child, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
  probe.child = child;
  child->OnShow = TNotifyEvent(&probe, &TShowProbe::Shown);
  child->Show();
  ASSERT_TRUE(PumpUntil([&] { return frame_->ActiveMDIChild() == child; }));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(probe.zoomed) << "the child was maximized while it was being shown";
  ASSERT_TRUE(skinner_->ChildButtonsInMenuLine());
  const TPixels shown = CaptureWindow(Frame());
  ASSERT_EQ(probe.during.Width, shown.Width);
  for (const Integer code : {kChildMinimizeCode, kChildMaximizeCode, kChildCloseCode}) {
    SCOPED_TRACE(code);
    TacTitleButtonState* button = skinner_->ButtonByCode(code);
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->Rect.IsEmpty());
    // The button's middle, and the menu line's band on its row left of the three buttons.
    const TPoint middle = Middle(button->Rect);
    const TPoint band{skinner_->ButtonByCode(kChildMinimizeCode)->Rect.Left - 20, middle.Y};
    EXPECT_TRUE(Near(probe.during.At(middle.X, middle.Y), probe.during.At(band.X, band.Y)))
        << "a button painted in the menu line while its child was being shown";
    EXPECT_FALSE(Near(shown.At(middle.X, middle.Y), shown.At(band.X, band.Y))) << "the button once shown";
  }
  SaveScreenshot("mdi-child-opened-maximized-buttons-once-shown");
}

// The system asks an MDI parent to prepare a window menu (WM_INITMENUPOPUP with its high word set)
// for its own system menu and, while a child is maximized, for that child's (the child's icon in the
// menu line). Under Wine the menus the skinner opens come without the high word, so the question is
// put in process, with Size enabled before, as the system would leave it.
TEST_F(MDISkinning, AWindowMenuOffersSizeForASizeableParentButNotForItsMaximizedChild) {
  TForm* child = NewChild();
  MaximizeByClick(child);
  const HMENU bar = ::GetMenu(Frame());
  const HMENU childMenu = ::GetSubMenu(bar, 0);
  ASSERT_EQ(childMenu, ::GetSystemMenu(child->Handle(), FALSE)) << "the child's icon holds its system menu";
  struct TCase {
    const char* what;
    HMENU menu;
    bool sizeOffered;
  };
  const TCase cases[] = {{"the parent's own", ::GetSystemMenu(Frame(), FALSE), true},
                         {"the maximized child's", childMenu, false}};
  for (const TCase& each : cases) {
    SCOPED_TRACE(each.what);
    ::EnableMenuItem(each.menu, SC_SIZE, MF_BYCOMMAND | MF_ENABLED);
    ::SendMessageA(Frame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(each.menu), MAKELPARAM(0, TRUE));
    EXPECT_EQ((::GetMenuState(each.menu, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED) == 0, each.sizeOffered);
  }
}

// Windows hot-tracks a menu bar from the non-client mouse messages it is given; the skinner keeps
// those over its title buttons, so the item the mouse came from would stay hot. Wine does not
// hot-track a menu bar: the system's drawing of the hot item is sent as it would come, the mouse
// then goes to the minimize button by real input.
TEST_F(MDISkinning, AMenuBarItemLeftHotIsRepaintedNormalWhenTheMouseGoesToATitleButton) {
  NewChild();
  auto* menus = dynamic_cast<TsSkinableMenus*>(manager_->SkinableMenus());
  ASSERT_NE(menus, nullptr);
  const HMENU bar = ::GetMenu(Frame());
  RECT place{};
  ASSERT_TRUE(::GetMenuItemRect(Frame(), bar, 0, &place));
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA | MIIM_ID;
  ASSERT_TRUE(::GetMenuItemInfoA(bar, 0, TRUE, &info));
  const TRect frameRect = WindowRectOf(Frame());
  const TRect rect = Rect(place.left - frameRect.Left, place.top - frameRect.Top, place.right - frameRect.Left,
                          place.bottom - frameRect.Top);
  {
    const TWindowDC dc(Frame());
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    draw.itemID = info.wID;
    draw.itemAction = ODA_SELECT;
    draw.itemState = ODS_HOTLIGHT;
    draw.hwndItem = reinterpret_cast<HWND>(bar);
    draw.hDC = dc.Handle();
    draw.rcItem = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    draw.itemData = info.dwItemData;
    ::SendMessageA(Frame(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
  }
  const TPoint edge{rect.Left + 1, (rect.Top + rect.Bottom) / 2};
  ASSERT_EQ(menus->HotMainMenuItem().Item, TMenuItem::FromItemData(info.dwItemData));
  ASSERT_TRUE(Near(CaptureWindow(Frame()).At(edge.X, edge.Y), SectionColour(*manager_, "MENUITEM", true)))
      << "the item shows hot";

  TacTitleButtonState* minimize = skinner_->ButtonByCode(HTMINBUTTON);
  ASSERT_NE(minimize, nullptr);
  MoveTo(ScreenOf(Frame(), Middle(minimize->Rect)));
  ASSERT_TRUE(PumpUntil([&] { return skinner_->ActiveButtonCode == HTMINBUTTON; }));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(menus->HotMainMenuItem().Item, nullptr);
  EXPECT_TRUE(Near(CaptureWindow(Frame()).At(edge.X, edge.Y), SectionColour(*manager_, "MENUITEM", false)))
      << "the item shows normal again";
  SaveScreenshot("mdi-menu-item-normal-after-title-button");
  ParkCursor();
}

TEST_F(MDISkinning, AnItemPutOnTheMenuBarLaterIsMeasuredByTheMenuSkinner) {
  NewChild();
  TMenuItem* file = menu_->Items()->Items(0);
  ASSERT_TRUE(file->OnMeasureItem) << "the bar's items went to the menu skinner with the skin";
  TMenuItem* help = AddItem(menu_->Items(), "&Help", 10);
  EXPECT_TRUE(PumpUntil([&] { return help->OnMeasureItem == file->OnMeasureItem; }))
      << "measured and drawn as its neighbours are";
  EXPECT_TRUE(help->OnAdvancedDrawItem == file->OnAdvancedDrawItem);
  // Its place on the bar is the menu skinner's measure: its caption's width, as for File.
  const HMENU bar = ::GetMenu(Frame());
  RECT filePlace{}, helpPlace{};
  ASSERT_TRUE(::GetMenuItemRect(Frame(), bar, 0, &filePlace));
  ASSERT_TRUE(::GetMenuItemRect(Frame(), bar, static_cast<UINT>(::GetMenuItemCount(bar) - 1), &helpPlace));
  const TScreenDC screen;
  TCanvas canvas;
  const TCanvasOnDC onDC(canvas, screen.Handle());
  canvas.Font()->Assign(Screen->MenuFont());
  const Integer fileText = canvas.TextWidth("File");
  const Integer helpText = canvas.TextWidth("Help");
  EXPECT_EQ((helpPlace.right - helpPlace.left) - helpText, (filePlace.right - filePlace.left) - fileText);
}

TEST_F(MDISkinning, AnMDIParentWhoseMenuBarIsMeasuredTakesTheMDIParentsPlaceBack) {
  // A second skinned MDI parent, shown later, takes the place.
  auto* other = NewForm<TForm>(nullptr);
  other->SetCaption("Other frame");
  other->SetFormStyle(fsMDIForm);
  other->SetBounds(120, 90, 400, 300);
  TsSkinProvider* otherSkinner = NewSkinProvider(other);
  PerformSkinCommand(other, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
  other->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(other->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(MDIParentProvider(), otherSkinner);
  // The first parent's bar changes and the system measures it again.
  AddItem(menu_->Items(), "&Help", 10);
  EXPECT_TRUE(PumpUntil([&] { return MDIParentProvider() == skinner_; }));
  FreeComponent(other);
  EXPECT_TRUE(PumpUntilIdle());
}

}  // namespace mdi_skinning_test

namespace mdi_parent_without_skinner_test {

// The application's main form is an MDI parent without a skinner of its own, shown before any skin
// was applied (so the dialog hook, installed with the first skin, never saw it made or activated).
class MDIParentWithoutSkinner : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    RegisterMDIClientHandler();
    ASSERT_EQ(Application->MainForm(), nullptr) << "no main form is left from another test";
    frame_ = Application->CreateForm<TForm>();
    frame_->SetFormStyle(fsMDIForm);
    frame_->SetCaption("Main");
    frame_->SetBounds(80, 60, 600, 420);
    frame_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(frame_->Handle()) != FALSE; }));
    ::SetForegroundWindow(frame_->Handle());
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == frame_->Handle(); })) << "the frame in front";
    ASSERT_TRUE(PumpUntilIdle());
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.Effects().SetAllowGlowing(false);
      made.SetExtendedBorders(false);
    });
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    if (frame_) FreeComponent(frame_);
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
    SetMDIClientHandlerFactory(nullptr);
    ParkCursor();
  }

  TacWindowSkinning windowSkinning_;
  TacDialogSkinning dialogSkinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* frame_ = nullptr;
};

TEST_F(MDIParentWithoutSkinner, TheFirstSkinnedChildSkinsTheMainFormThroughTheDialogHook) {
  ASSERT_NE(PerformSkinCommand(frame_, scQueryHandled), 1) << "the main form is not skinned yet";
  ASSERT_EQ(MDIParentProvider(), nullptr);
  auto* child = NewForm<TForm>(frame_);
  child->SetCaption("Doc");
  child->SetFormStyle(fsMDIChild);
  child->SetBounds(0, 0, 240, 150);
  NewSkinProvider(child);
  PerformSkinCommand(child, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
  child->Show();
  ASSERT_TRUE(PumpUntil([&] { return frame_->ActiveMDIChild() == child; }));
  ASSERT_TRUE(PumpUntilIdle());
  // The main form has a skinner now, made by the hook: it serves the MDI parent and hooks its
  // client window, and its frame shows the skin.
  EXPECT_EQ(PerformSkinCommand(frame_, scQueryHandled), 1);
  TsSkinProvider* parent = MDIParentProvider();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->Form(), frame_);
  EXPECT_NE(dynamic_cast<TacMDIWnd*>(GetWindowHandler(frame_->ClientHandle())), nullptr);
  TBitmap* cache = parent->CurrentCache();
  ASSERT_NE(cache, nullptr);
  const TPoint caption{frame_->Width() / 2, parent->TopFrameHeight() / 3};
  EXPECT_TRUE(Near(CaptureWindow(frame_->Handle()).At(caption.X, caption.Y),
                   mdi_skinning_test::CacheColour(*cache, caption)));
  SaveScreenshot("mdi-main-form-skinned-by-child");
}

}  // namespace mdi_parent_without_skinner_test
}  // namespace tervane::test
