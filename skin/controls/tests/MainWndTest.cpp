// The handler base under Wine: hooking a window no control owns (the property "ACSBSC" named
// before the procedure changes, both given back on release), a later subclasser that keeps working
// when the handler goes first, the destruction of the window, a control hooked through its
// WindowProc, and the base handler's answers to skin commands and standard messages (a table, with
// the skin active and inactive, of what is answered and what reaches the window's own procedure).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/controls/base/MainWnd.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane::test {
namespace {

constexpr LRESULT kOwnAnswer = 0x55;

// The window's own procedure: notes every message, answers skin commands with kOwnAnswer, and
// (when asked) WM_DESTROY with 1; it also notes whether the handler was still registered when
// WM_NCDESTROY came.
struct TSpy {
  std::vector<UINT> messages;
  bool answerDestroy = false;
  bool propertyAtNcDestroy = false;
  int Count(UINT msg) const {
    int n = 0;
    for (UINT m : messages) n += m == msg ? 1 : 0;
    return n;
  }
};
TSpy* spy = nullptr;

LRESULT CALLBACK SpyProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (spy) spy->messages.push_back(msg);
  if (msg == SM_ALPHACMD) return kOwnAnswer;
  if (msg == WM_DESTROY && spy && spy->answerDestroy) return 1;
  if (msg == WM_NCDESTROY && spy) spy->propertyAtNcDestroy = ::GetPropA(window, "ACSBSC") != nullptr;
  return ::DefWindowProcA(window, msg, wParam, lParam);
}

// Another party that subclasses the window after the handler and counts what passes.
WNDPROC laterPrevious = nullptr;
int laterCount = 0;
LRESULT CALLBACK LaterProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++laterCount;
  return ::CallWindowProcA(laterPrevious, window, msg, wParam, lParam);
}

WNDPROC Procedure(HWND window) { return reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC)); }

class MainWndTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    ShowForm();
    static const ATOM atom = [] {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = &SpyProcedure;
      windowClass.hInstance = ::GetModuleHandleA(nullptr);
      windowClass.lpszClassName = "HandlerSpyWindow";
      return ::RegisterClassA(&windowClass);
    }();
    ASSERT_NE(atom, 0);
    spy = &spy_;
    window_ = ::CreateWindowExA(0, "HandlerSpyWindow", "spy", WS_CHILD | WS_VISIBLE, 10, 10, 80, 30,
                                form_->Handle(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    own_ = Procedure(window_);
  }
  void TearDown() override {
    handler_.reset();
    if (::IsWindow(window_)) ::DestroyWindow(window_);
    spy = nullptr;
    SkinnedFormFixture::TearDown();
  }
  void Hook() { handler_ = TacMainWnd::Create<TacMainWnd>(window_, nullptr, manager_.get(), "PANEL"); }
  LRESULT Command(Word command, NativeInt lParam = 0) { return SendSkinCommand(window_, command, lParam); }

  TSpy spy_;
  HWND window_ = nullptr;
  WNDPROC own_ = nullptr;
  TacHandlerPtr<TacMainWnd> handler_;
};

TEST_F(MainWndTest, HookingNamesTheHandlerAndReleasingGivesEverythingBack) {
  EXPECT_EQ(GetWindowHandler(window_), nullptr);
  Hook();
  EXPECT_EQ(::GetPropA(window_, "ACSBSC"), static_cast<TacHandlerCore*>(handler_.get()));
  EXPECT_EQ(GetWindowHandler(window_), handler_.get());
  EXPECT_NE(Procedure(window_), own_);
  EXPECT_TRUE(handler_->OwnsSkinData());
  EXPECT_EQ(handler_->SkinData()->SkinSection, "PANEL");
  EXPECT_EQ(handler_->WindowText, "spy");

  handler_.reset();
  EXPECT_EQ(Procedure(window_), own_);
  EXPECT_EQ(::GetPropA(window_, "ACSBSC"), nullptr);
  EXPECT_EQ(GetWindowHandler(window_), nullptr);
}

TEST_F(MainWndTest, UnhookingWithTheFreeFlagEmptiesTheVariable) {
  Hook();
  UnhookHandlerWindow(false, false, handler_);
  ASSERT_NE(handler_, nullptr);
  EXPECT_TRUE(handler_->Unhooked());
  EXPECT_EQ(Procedure(window_), own_);
  EXPECT_EQ(GetWindowHandler(window_), nullptr);
  UnhookHandlerWindow(true, false, handler_);
  EXPECT_EQ(handler_, nullptr);
}

TEST_F(MainWndTest, ALaterSubclasserKeepsWorkingWhenTheHandlerIsFreedFirst) {
  Hook();
  laterCount = 0;
  laterPrevious = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterProcedure)));

  // Unhooking under the later party keeps the chain: the handler stays in it, unhooked false.
  EXPECT_FALSE(handler_->UnhookWindow(false));
  EXPECT_FALSE(handler_->Unhooked());
  EXPECT_EQ(::GetPropA(window_, "ACSBSC"), nullptr);

  handler_.reset();
  EXPECT_EQ(Procedure(window_), &LaterProcedure);
  spy_.messages.clear();
  ::SetWindowTextA(window_, "after");
  EXPECT_GT(laterCount, 0);
  EXPECT_EQ(spy_.Count(WM_SETTEXT), 1);
  char text[16] = {};
  ::GetWindowTextA(window_, text, sizeof text);
  EXPECT_STREQ(text, "after");

  // The later party puts its predecessor back: the chain still ends at the window's own procedure.
  ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(laterPrevious));
  ::SetWindowTextA(window_, "again");
  EXPECT_EQ(spy_.Count(WM_SETTEXT), 2);
  ::DestroyWindow(window_);
  EXPECT_FALSE(::IsWindow(window_));
}

TEST_F(MainWndTest, AHandlerWithoutAManagerStillGivesTheWindowBack) {
  manager_.reset();
  handler_ = TacMainWnd::Create<TacMainWnd>(window_, nullptr, nullptr, "PANEL");
  EXPECT_EQ(handler_->SkinManager, nullptr);
  handler_.reset();
  EXPECT_EQ(Procedure(window_), own_);
  EXPECT_EQ(::GetPropA(window_, "ACSBSC"), nullptr);
}

TEST_F(MainWndTest, AWindowDestroyedUnderALaterPartyReachesItsProcedureOnce) {
  Hook();
  laterCount = 0;
  laterPrevious = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterProcedure)));
  EXPECT_FALSE(handler_->UnhookWindow(false));  // still in the chain, under the later party
  spy_.messages.clear();
  ::DestroyWindow(window_);
  EXPECT_EQ(spy_.Count(WM_DESTROY), 1);
  EXPECT_EQ(spy_.Count(WM_NCDESTROY), 1);
  EXPECT_TRUE(handler_->Unhooked());
}

TEST_F(MainWndTest, AddressesFromOutsideAreNotFollowed) {
  Hook();
  // A property naming something that is no handler is not taken for one.
  HWND other = ::CreateWindowExA(0, "HandlerSpyWindow", "other", WS_CHILD, 0, 0, 10, 10, form_->Handle(), nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
  ::SetPropA(other, "ACSBSC", reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1234)));
  EXPECT_EQ(GetWindowHandler(other), nullptr);
  ::DestroyWindow(other);

  // Pointer commands from another thread carry addresses of that thread's choosing: ignored.
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    ::SendMessageA(window_, SM_ALPHACMD, SkinCommandWParam(scAssignSection), 0x1234);
    ::SendMessageA(window_, SM_ALPHACMD, SkinCommandWParam(scQueryBackground), 0x1234);
    sent = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return sent.load(); }));
  sender.join();
  EXPECT_EQ(handler_->SkinData()->SkinSection, "PANEL");

  // From this thread the section record is read.
  TacSectionInfo info;
  info.Name = "edit";
  Command(scAssignSection, reinterpret_cast<NativeInt>(&info));
  EXPECT_EQ(handler_->SkinData()->SkinSection, "EDIT");
}

TEST_F(MainWndTest, TheDestroyedWindowUnhooksItsHandler) {
  Hook();
  ::DestroyWindow(window_);
  EXPECT_TRUE(handler_->Unhooked());
  EXPECT_EQ(GetWindowHandler(window_), nullptr);
  EXPECT_FALSE(spy_.propertyAtNcDestroy);
  handler_.reset();
}

TEST_F(MainWndTest, ADestroyAnsweredNonZeroKeepsTheHandlerUntilNcDestroy) {
  Hook();
  spy_.answerDestroy = true;
  ::DestroyWindow(window_);
  EXPECT_TRUE(spy_.propertyAtNcDestroy);
  EXPECT_TRUE(handler_->Unhooked());
}

struct TCommandCase {
  const char* name;
  Word command;
  bool active;
  bool ownManager;     // lParam names the handler's manager (else another)
  LRESULT expected;    // -1: the application object
  bool reachesOwn;
};

TEST_F(MainWndTest, SkinCommandsAreAnsweredOrPassedOnAsTheTableSays) {
  TacSkinTableStore other;
  const TCommandCase cases[] = {
      {"handled, active", scQueryHandled, true, false, 1, false},
      {"handled, inactive", scQueryHandled, false, false, kOwnAnswer, true},
      {"updating", scQueryUpdating, true, false, 0, false},
      {"colour answered by the window", scQueryBackgroundColour, true, false, kOwnAnswer, true},
      {"reload for another manager", scReloadLook, true, false, kOwnAnswer, true},
      {"reload for its manager", scReloadLook, true, true, 0, false},
      {"application object", scQueryAppObject, true, false, -1, false},
      {"rebuild cache", scRebuildCache, true, false, kOwnAnswer, true},
      {"unknown command", 99, true, false, kOwnAnswer, true},
  };
  Hook();
  for (const TCommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    manager_->LoadedSkin().Active = c.active;
    spy_.messages.clear();
    const NativeInt lParam = c.ownManager ? manager_->ManagerParam() : reinterpret_cast<NativeInt>(&other);
    const LRESULT expected =
        c.expected == -1 ? reinterpret_cast<LRESULT>(static_cast<TObject*>(Application)) : c.expected;
    EXPECT_EQ(Command(c.command, lParam), expected);
    EXPECT_EQ(spy_.Count(SM_ALPHACMD), c.reachesOwn ? 1 : 0);
  }
  manager_->LoadedSkin().Active = true;
}

TEST_F(MainWndTest, AppliedUpdateFinishedBackgroundAndPrintTargetCommandsDoTheirWork) {
  Hook();
  TsCommonData& data = *handler_->SkinData();
  HWND child = ::CreateWindowExA(0, "HandlerSpyWindow", "child", WS_CHILD | WS_VISIBLE, 2, 2, 20, 10, window_, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(child, nullptr);
  TacSkinTableStore other;

  // 1: for the handler's manager the indexes are read again, the look is rebuilt at the next paint
  // and the children hear of it; the window's own routine gets it either way.
  data.BackgroundChanged = false;
  spy_.messages.clear();
  Command(scSkinApplied, reinterpret_cast<NativeInt>(&other));
  EXPECT_FALSE(data.BackgroundChanged);
  EXPECT_EQ(spy_.Count(SM_ALPHACMD), 1);
  spy_.messages.clear();
  Command(scSkinApplied, manager_->ManagerParam());
  EXPECT_TRUE(data.BackgroundChanged);
  EXPECT_EQ(spy_.Count(SM_ALPHACMD), 2);  // the child, then the window itself

  // 6: ends the handler's updating (stopped here); without updating it goes on.
  data.Updating = true;
  spy_.messages.clear();
  Command(scUpdateFinished);
  EXPECT_FALSE(data.Updating);
  EXPECT_EQ(spy_.Count(SM_ALPHACMD), 0);
  Command(scUpdateFinished);
  EXPECT_EQ(spy_.Count(SM_ALPHACMD), 1);

  // 34: the query is answered here, with the handler's own look.
  TsBackgroundQuery query;
  spy_.messages.clear();
  EXPECT_EQ(Command(scQueryBackground, reinterpret_cast<NativeInt>(&query)), 1);
  EXPECT_NE(query.Kind, bqNoAnswer);
  EXPECT_EQ(spy_.Count(SM_ALPHACMD), 0);

  // 38: the print target and the printing state follow lParam; the window hears of it too.
  HDC dc = ::GetDC(window_);
  spy_.messages.clear();
  Command(scSetPrintTarget, reinterpret_cast<NativeInt>(dc));
  EXPECT_EQ(data.PrintTarget, dc);
  EXPECT_NE(data.SkinState & ssPrinting, 0);
  Command(scSetPrintTarget, 0);
  EXPECT_EQ(data.PrintTarget, nullptr);
  EXPECT_EQ(data.SkinState & ssPrinting, 0);
  EXPECT_EQ(spy_.Count(SM_ALPHACMD), 2);
  ::ReleaseDC(window_, dc);
  ::DestroyWindow(child);
}

TEST_F(MainWndTest, StandardMessagesTakeTheBaseRoads) {
  Hook();
  for (bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    manager_->LoadedSkin().Active = active;
    spy_.messages.clear();
    ::SendMessageA(window_, WM_UPDATEUISTATE, 0, 0);
    EXPECT_EQ(spy_.Count(WM_UPDATEUISTATE), 0);

    // The caption: the window's own procedure once, the handler's text follows (code page 949).
    const std::string caption = active ? "\xB0\xA1\xB3\xAA" : "plain";
    ::SendMessageA(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    EXPECT_EQ(spy_.Count(WM_SETTEXT), 1);
    EXPECT_EQ(handler_->WindowText, caption);

    // Printing paints: the window gets WM_PAINT with the DC, never WM_PRINT.
    HDC dc = ::GetDC(window_);
    ::SendMessageA(window_, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::ReleaseDC(window_, dc);
    EXPECT_EQ(spy_.Count(WM_PRINT), 0);
    EXPECT_EQ(spy_.Count(WM_PAINT), 1);
  }
  manager_->LoadedSkin().Active = true;
}

TEST_F(MainWndTest, PublishedPropertiesAreReadAndSetOnlyWhereTheyExist) {
  auto* panel = new TPanel(form_);
  panel->SetColor(clBtnFace);
  EXPECT_EQ(GetPublishedColour(panel, "Color"), ColorToRGB(clBtnFace));
  EXPECT_EQ(GetPublishedColour(panel, "NoSuchColour"), 0);
  EXPECT_EQ(GetPublishedColour(nullptr, "Color"), 0);
  SetOrdPropertyIfPublished(panel, "Color", 0x123456);
  EXPECT_EQ(panel->Color(), 0x123456);
  SetOrdPropertyIfPublished(panel, "NoSuchProperty", 1);
  SetOrdPropertyIfPublished(nullptr, "Color", 1);
}

TEST_F(MainWndTest, AControlIsHookedThroughItsWindowProcAndMadeOpaqueWhileHooked) {
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  panel->SetBounds(100, 10, 80, 40);
  const TWndMethod own = panel->WindowProc();
  const TControlStyle style = panel->ControlStyle();
  TsCommonData data(panel, true);
  data.OwnerControl = panel;
  {
    TacHandlerPtr<TacMainWnd> handler = TacMainWnd::Create<TacMainWnd>(panel->Handle(), &data, nullptr, "PANEL");
    EXPECT_FALSE(panel->WindowProc() == own);
    EXPECT_TRUE(panel->ControlStyle().Contains(csOpaque));
    EXPECT_EQ(GetWindowHandler(panel->Handle()), handler.get());
    EXPECT_EQ(SendSkinCommand(panel->Handle(), scQueryHandled), 1);
  }
  EXPECT_TRUE(panel->WindowProc() == own);
  EXPECT_TRUE(panel->ControlStyle() == style);
  EXPECT_EQ(GetWindowHandler(panel->Handle()), nullptr);
}

// A parent that answers the background question with a 24-bit bitmap whose every pixel tells its
// place: blue the column, green the row, red 0x40.
TDib* cornerParentBitmap = nullptr;
LRESULT CALLBACK CornerParentProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == SM_ALPHACMD && HIWORD(wParam) == scQueryBackground && lParam && cornerParentBitmap) {
    auto& query = *reinterpret_cast<TsBackgroundQuery*>(lParam);
    query.Kind = bqBitmap;
    query.Bmp = cornerParentBitmap;
    query.X = query.Y = 0;
    return 1;
  }
  return ::DefWindowProcA(window, msg, wParam, lParam);
}

class CornerBackgroundTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    ShowForm();
    static const ATOM atom = [] {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = &CornerParentProcedure;
      windowClass.hInstance = ::GetModuleHandleA(nullptr);
      windowClass.lpszClassName = "CornerParentWindow";
      return ::RegisterClassA(&windowClass);
    }();
    ASSERT_NE(atom, 0);
    for (Integer y = 0; y < behind_.Height(); ++y)
      for (Integer x = 0; x < behind_.Width(); ++x) {
        Byte* pixel = behind_.ScanLine(y) + x * 3;
        pixel[0] = static_cast<Byte>(x), pixel[1] = static_cast<Byte>(y), pixel[2] = 0x40;
      }
    cornerParentBitmap = &behind_;
    parent_ = ::CreateWindowExA(0, "CornerParentWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 64, 32, form_->Handle(),
                                nullptr, ::GetModuleHandleA(nullptr), nullptr);
    child_ = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 5, 6, 40, 20, parent_, nullptr,
                               ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(child_, nullptr);
    data_.SetSkinManager(manager_.get());
    handler_ = TacMainWnd::Create<TacMainWnd>(child_, &data_, manager_.get(), "PANEL");
    handler_->ReadGeometry();
    data_.PrepareCacheBitmap();
    data_.CacheBitmap->SetSize(40, 20);
  }
  void TearDown() override {
    handler_.reset();
    if (::IsWindow(parent_)) ::DestroyWindow(parent_);
    cornerParentBitmap = nullptr;
    SkinnedFormFixture::TearDown();
  }
  // A border mask of key pixels only (with mask bands, so its key is the whole 32-bit value), its
  // four border widths `border`; the skin data takes it.
  void UseKeyMask(SmallInt border) {
    TsMaskData mask;
    mask.Image = std::make_unique<TDib>(12, 12, pf32bit);
    for (Integer y = 0; y < 12; ++y)
      for (Integer x = 0; x < 12; ++x) std::memcpy(mask.Image->ScanLine(y) + x * 4, "\xFF\x00\xFF\x00", 4);
    mask.SourceRect = {0, 0, 12, 12};
    mask.FrameCount = 1;
    mask.MaskLayout = 1;
    mask.OwnerManager = manager_.get();
    mask.BorderLeft = mask.BorderTop = mask.BorderRight = mask.BorderBottom = border;
    manager_->ImageTable().push_back(std::move(mask));
    data_.BorderMaskIndex = static_cast<Integer>(manager_->ImageTable().size()) - 1;
  }
  std::uint32_t CachePixel(Integer x, Integer y) {
    std::uint32_t value = 0;
    std::memcpy(&value, data_.CacheBitmap->Dib().ScanLine(y) + x * 4, 4);
    return value;
  }

  TDib behind_{64, 32, pf24bit};
  HWND parent_ = nullptr;
  HWND child_ = nullptr;
  TsCommonData data_{nullptr, true};
  TacHandlerPtr<TacMainWnd> handler_;
};

TEST_F(CornerBackgroundTest, KeyCornersTakeTheParentsPixelsReadByTheirFormat) {
  UseKeyMask(3);
  ASSERT_EQ(handler_->ParentOffset.X, 5);
  RestoreCornerBackground(&data_, 0, *handler_);
  // The cache pixel (x, y) shows the parent's pixel (x + 5, y + 6), in every corner.
  EXPECT_EQ(CachePixel(1, 1), 0x00400706u);
  EXPECT_EQ(CachePixel(0, 19), 0x00401905u);
  EXPECT_EQ(CachePixel(39, 19), 0x0040192Cu);
  EXPECT_EQ(CachePixel(38, 0), 0x0040062Bu);
  EXPECT_EQ(CachePixel(10, 10), 0u);  // outside the corners
}

TEST_F(CornerBackgroundTest, HugeBorderWidthsCostOnlyThePixelsThatExist) {
  // The fastest of a few restores with the widths `border` (a busy machine only slows a run down).
  auto fastest = [&](SmallInt border) {
    UseKeyMask(border);
    std::chrono::steady_clock::duration best{};
    for (int run = 0; run < 5; ++run) {
      const auto start = std::chrono::steady_clock::now();
      RestoreCornerBackground(&data_, 0, *handler_);
      const auto spent = std::chrono::steady_clock::now() - start;
      if (run == 0 || spent < best) best = spent;
    }
    return std::chrono::duration<double>(best).count();
  };
  // Widths of 100 already cover every pixel of the 40 x 20 cache. A walk over the widths the skin
  // names costs 4 x 32000 x 32000 steps against 4 x 100 x 100; the walk over the pixels that exist
  // costs the same for both.
  const double covering = fastest(100);
  const double huge = fastest(32000);
  std::printf("widths 100: %.6f s, widths 32000: %.6f s\n", covering, huge);
  EXPECT_LT(huge, 10 * std::max(covering, 1e-5));
}

// A source placed at the far ends of the coordinates lies wholly beside the target: nothing is
// copied, nothing beyond the source is read.
TEST(CopyBackgroundPixelsTest, ASourceAtTheFarEndsCopiesNothing) {
  constexpr Integer kMin = std::numeric_limits<Integer>::min(), kMax = std::numeric_limits<Integer>::max();
  TDib source(4, 4, pf32bit);
  TDib target(4, 4, pf32bit);
  for (Integer y = 0; y < 4; ++y) {
    std::memset(source.ScanLine(y), 0x11, 16);
    std::memset(target.ScanLine(y), 0x77, 16);
  }
  for (const TPoint from : {TPoint{kMin, 0}, TPoint{0, kMin}, TPoint{kMin, kMin}, TPoint{kMax, 0}, TPoint{0, kMax}}) {
    SCOPED_TRACE(testing::Message() << from.X << "," << from.Y);
    EXPECT_TRUE(CopyBackgroundPixels(source, from, target));
    for (Integer y = 0; y < 4; ++y)
      for (Integer x = 0; x < 4; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, target.ScanLine(y) + x * 4, 4);
        ASSERT_EQ(pixel, 0x77777777u) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace tervane::test
