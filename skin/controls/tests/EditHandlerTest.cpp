// The edit handler under Wine with the flat skin: an edit's frame is the cache's frame strips (read
// back pixel for pixel) in the "EDIT" colour, hot while focused by a real click; its client area and
// font take the skin's colours, and get their own back when the skin goes; a published
// "FocusColor" follows the skin and is given back; custom colours are kept. The skin data never
// stays marked updating: not when the section is missing, not when the font change that applies the
// skin's colours re-creates the control's window (the next handler then paints skinned). A memo
// and a list box no control owns get skinned bars that follow typed keys and added items at once;
// a print request gives the skinned frame with the client area.
// Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <string>

#include "platform/classes/PublishedProperties.h"
#include "platform/core/Win32Extras.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/tests/SystemInput.h"
#include "skin/controls/edits/EditHandlers.h"
#include "skin/controls/tests/SkinnedParentFixture.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane::test {
namespace edit_handler_test {

constexpr int kScrollSliderV = 22;

// An edit of another library that publishes the colour it shows while focused.
class TFocusColourEdit : public TEdit {
  TERVANE_CLASS(TFocusColourEdit, TEdit)
 public:
  using TEdit::TEdit;
  TColor FocusColor() const { return focusColor_; }
  void SetFocusColor(TColor value) { focusColor_ = value; }

 private:
  TColor focusColor_ = 0x00FFFF;
};

// An edit that re-creates its window when its font changes (as some controls do).
class TRecreatingEdit : public TEdit {
  TERVANE_CLASS(TRecreatingEdit, TEdit)
 public:
  using TEdit::TEdit;

 protected:
  // The first font change re-creates the window (a later one would again, whenever the handler
  // that lost the window gives the font back and the next one takes it).
  void Dispatch(TMessage& message) override {
    TEdit::Dispatch(message);
    if (message.Msg == CM_FONTCHANGED && HandleAllocated() && !recreated_) {
      recreated_ = true;
      RecreateWnd();
    }
  }

 private:
  bool recreated_ = false;
};

// The colour of a cache pixel (0x00RRGGBB) as a COLORREF.
COLORREF CachePixel(TBitmap& cache, Integer x, Integer y) {
  const DWORD rgb = ColourAt(cache, x, y);
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The pixels of the frame strips (`width` wide) that differ from the cache.
int StripsUnlikeCache(const TPixels& pixels, TBitmap& cache, Integer width) {
  int unlike = 0;
  for (Integer y = 0; y < pixels.Height; ++y)
    for (Integer x = 0; x < pixels.Width; ++x) {
      const bool inStrip = x < width || y < width || x >= pixels.Width - width || y >= pixels.Height - width;
      if (inStrip && pixels.At(x, y) != CachePixel(cache, x, y)) ++unlike;
    }
  return unlike;
}

class EditHandlerTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    ShowForm();
  }
  void TearDown() override {
    LeftButtonAt(false);
    ParkCursor();
    handler_.reset();
    data_.reset();
    SkinnedFormFixture::TearDown();
  }
  // A window of a system class on the form, no control owning it.
  HWND Child(const char* windowClass, DWORD style, DWORD exStyle, TRect bounds) {
    HWND window = ::CreateWindowExA(exStyle, windowClass, "", WS_CHILD | WS_VISIBLE | style, bounds.Left, bounds.Top,
                                    bounds.Width(), bounds.Height(), form_->Handle(), nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(window, nullptr) << windowClass;
    return window;
  }
  template <class Edit = TEdit>
  Edit* AddEdit(TRect bounds = {20, 20, 180, 44}) {
    auto* edit = new Edit(form_);
    edit->SetParent(form_);
    edit->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    edit->SetText("skinned");
    EXPECT_TRUE(PumpUntilIdle());
    return edit;
  }
  // Hooks the control as the adapter does: skin data of its own naming the control.
  void Hook(TWinControl* control) {
    data_ = std::make_unique<TsCommonData>(control, true);
    handler_ = TacMainWnd::Create<TacEditWnd>(control->Handle(), data_.get(), manager_.get(), "", true);
    Redraw(control->Handle());
  }
  static void Redraw(HWND window) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    EXPECT_TRUE(PumpUntilIdle());
  }

  std::unique_ptr<TsCommonData> data_;
  TacHandlerPtr<TacEditWnd> handler_;
};

TEST_F(EditHandlerTest, AnEditShowsTheSkinnedFrameAndTheSkinsColours) {
  TEdit* edit = AddEdit();
  const TColor ownColour = edit->Color(), ownFont = edit->Font()->Color();
  Hook(edit);
  ASSERT_EQ(data_->SkinSection, "EDIT");
  const HWND window = edit->Handle();
  const Integer strip = ClientRectInWindow(window).Top;
  ASSERT_EQ(strip, ::GetSystemMetrics(SM_CXEDGE));

  TPixels pixels = CaptureWindow(window);
  SaveScreenshot("edit-normal");
  EXPECT_EQ(StripsUnlikeCache(pixels, *data_->CacheBitmap, strip), 0);
  EXPECT_EQ(pixels.At(0, pixels.Height / 2), FlatSection(kFlatEdit));
  EXPECT_EQ(pixels.At(pixels.Width / 2, 0), FlatSection(kFlatEdit));
  // The client area and the text in the section's colours (the text in FONTCOLOR).
  EXPECT_EQ(edit->Color(), static_cast<TColor>(FlatSection(kFlatEdit)));
  EXPECT_EQ(edit->Font()->Color(), static_cast<TColor>(FlatSection(kFlatEdit, true)));
  EXPECT_EQ(pixels.At(pixels.Width - strip - 3, pixels.Height / 2), FlatSection(kFlatEdit));

  // Focused by a real click, the frame takes the section's hot look.
  ClickAt(ScreenPointOf(edit, {edit->Width() - 20, edit->Height() / 2}));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == window; }));
  ASSERT_TRUE(PumpUntilIdle());
  pixels = CaptureWindow(window);
  SaveScreenshot("edit-focused");
  EXPECT_EQ(pixels.At(0, pixels.Height / 2), FlatSection(kFlatEdit, true));
  EXPECT_EQ(StripsUnlikeCache(pixels, *data_->CacheBitmap, strip), 0);

  // The skin goes: the control's own colours; and once the handler lets go (as the form skinner's
  // adapter frees it), the system's frame again.
  SendSkinCommand(window, scSkinRemoved, reinterpret_cast<NativeInt>(data_->GetSkinManager()));
  EXPECT_EQ(edit->Color(), ownColour);
  EXPECT_EQ(edit->Font()->Color(), ownFont);
  handler_.reset();
  Redraw(window);
  pixels = CaptureWindow(window);
  EXPECT_NE(pixels.At(0, pixels.Height / 2), FlatSection(kFlatEdit, true));
  EXPECT_NE(pixels.At(0, pixels.Height / 2), FlatSection(kFlatEdit));
}

TEST_F(EditHandlerTest, PublishedFocusColourAndCustomColoursAreRespected) {
  TPublished<TFocusColourEdit>().Ordinal("FocusColor", &TFocusColourEdit::FocusColor,
                                         &TFocusColourEdit::SetFocusColor);
  auto* focusEdit = AddEdit<TFocusColourEdit>();
  Hook(focusEdit);
  EXPECT_EQ(focusEdit->Color(), static_cast<TColor>(FlatSection(kFlatEdit)));
  EXPECT_EQ(focusEdit->FocusColor(), static_cast<TColor>(FlatSection(kFlatEdit)));
  handler_.reset();
  EXPECT_EQ(focusEdit->FocusColor(), 0x00FFFF);
  EXPECT_EQ(focusEdit->Color(), clWindow);

  // Custom colour and font: the control keeps its own.
  TEdit* custom = AddEdit({20, 60, 180, 84});
  custom->SetColor(0x00C0C0);
  custom->Font()->SetColor(0x800000);
  data_ = std::make_unique<TsCommonData>(custom, true);
  data_->CustomColor = true;
  data_->CustomFont = true;
  handler_ = TacMainWnd::Create<TacEditWnd>(custom->Handle(), data_.get(), manager_.get(), "", true);
  Redraw(custom->Handle());
  EXPECT_EQ(custom->Color(), 0x00C0C0);
  EXPECT_EQ(custom->Font()->Color(), 0x800000);
  EXPECT_EQ(CaptureWindow(custom->Handle()).At(0, 10), FlatSection(kFlatEdit));
}

TEST_F(EditHandlerTest, TheSkinDataNeverStaysUpdating) {
  // Applying colours without the section in the skin.
  TEdit* edit = AddEdit();
  Hook(edit);
  data_->SetSkinSection("NO SUCH SECTION");
  handler_->SetSkinParams();
  EXPECT_FALSE(data_->Updating);
  EXPECT_FALSE(handler_->StyleGuard);

  // Applying colours re-creates the window: the handler lost it, the skin data is free for the next.
  handler_.reset();
  auto* recreating = AddEdit<TRecreatingEdit>({20, 60, 180, 84});
  const HWND first = recreating->Handle();
  Hook(recreating);
  EXPECT_NE(recreating->Handle(), first);
  ASSERT_TRUE(handler_->Unhooked());
  EXPECT_FALSE(data_->Updating);
  EXPECT_FALSE(handler_->StyleGuard);
  UpdateEditWndHandler(*data_, handler_);
  ASSERT_TRUE(handler_ && !handler_->Unhooked());
  Redraw(recreating->Handle());
  SaveScreenshot("edit-recreated");
  const TPixels pixels = CaptureWindow(recreating->Handle());
  EXPECT_EQ(pixels.At(0, pixels.Height / 2), FlatSection(kFlatEdit));
  EXPECT_EQ(recreating->Color(), static_cast<TColor>(FlatSection(kFlatEdit)));
}

TEST_F(EditHandlerTest, HandlersAreKeptInStepWithWhetherTheControlIsSkinned) {
  TEdit* edit = AddEdit();
  data_ = std::make_unique<TsCommonData>(edit, true);
  data_->SetSkinSection("EDIT");

  TacHandlerPtr<TacScrollWnd> scroll;
  UpdateScrollWndHandler(*data_, scroll);
  ASSERT_NE(scroll, nullptr);
  TacScrollWnd* first = scroll.get();
  UpdateScrollWndHandler(*data_, scroll);
  EXPECT_EQ(scroll.get(), first);
  EXPECT_EQ(GetWindowHandler(edit->Handle()), first);
  data_->SetSkinSection("NO SUCH SECTION");
  UpdateScrollWndHandler(*data_, scroll);
  EXPECT_EQ(scroll, nullptr);
  EXPECT_EQ(GetWindowHandler(edit->Handle()), nullptr);

  // An edit handler that lost its window (the control made a new one) is replaced on the new one.
  data_->SetSkinSection("EDIT");
  UpdateEditWndHandler(*data_, handler_);
  ASSERT_NE(handler_, nullptr);
  edit->RecreateWnd();
  ASSERT_TRUE(handler_->Unhooked());
  UpdateEditWndHandler(*data_, handler_);
  ASSERT_NE(handler_, nullptr);
  EXPECT_FALSE(handler_->Unhooked());
  EXPECT_EQ(GetWindowHandler(edit->Handle()), handler_.get());
  data_->SetSkinSection("NO SUCH SECTION");
  UpdateEditWndHandler(*data_, handler_);
  EXPECT_EQ(handler_, nullptr);
}

TEST_F(EditHandlerTest, BarsFollowTypedLinesAndAddedItemsAtOnce) {
  // A memo and a list box no control owns (children of a system dialog are hooked so).
  const HWND memo = Child("EDIT", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE, {10, 10, 150, 90});
  auto memoHandler = TacMainWnd::Create<TacEditWnd>(memo, nullptr, manager_.get(), "EDIT", true);
  const HWND list = Child("LISTBOX", LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER, 0, {160, 10, 300, 90});
  auto listHandler = TacMainWnd::Create<TacEditWnd>(list, nullptr, manager_.get(), "EDIT", true);
  Redraw(memo);
  Redraw(list);
  EXPECT_TRUE(memoHandler->VertBar->InFrame);
  EXPECT_TRUE(listHandler->VertBar->InFrame);

  // Lines typed into the memo move its skinned thumb down at once.
  ClickAt(ScreenPointOfWindow(memo, {20, 20}));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == memo; }));
  for (int line = 0; line < 12; ++line) {
    TypeText("line " + std::to_string(line));
    PressKey(VK_RETURN);
  }
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_GT(memoHandler->VertBar->ScrollInfo.nPos, 0);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  ::GetScrollInfo(memo, SB_VERT, &info);
  EXPECT_EQ(memoHandler->VertBar->ScrollInfo.nPos, info.nPos);

  // Items added to the list box give it a range at once.
  for (int i = 0; i < 30; ++i) ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
  EXPECT_GT(listHandler->VertBar->ScrollInfo.nMax, 0);
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("edit-memo-list");
  // Both bars show the skin's slider, neither the system's.
  for (HWND window : {memo, list}) {
    const TPixels pixels = CaptureWindow(window);
    EXPECT_GT(CountColour(pixels, FlatSection(kScrollSliderV)) + CountColour(pixels, FlatSection(kScrollSliderV, true)),
              20)
        << ClassNameOf(window);
  }
  // Windows no control owns keep their own colours; the list frame colour is the section's.
  EXPECT_EQ(memoHandler->EditColor, static_cast<TColor>(FlatSection(kFlatEdit)));
  memoHandler.reset();
  listHandler.reset();
}

TEST_F(EditHandlerTest, APrintGivesTheSkinnedFrameWithTheClientArea) {
  TEdit* edit = AddEdit();
  Hook(edit);
  const HWND window = edit->Handle();
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  TBitmap printed(bounds.right - bounds.left, bounds.bottom - bounds.top, pf32bit);
  {
    const TCanvasLock lock(*printed.Canvas());
    const RECT all{0, 0, printed.Width(), printed.Height()};
    ::FillRect(printed.Canvas()->Handle(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas()->Handle()),
                   PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
  }
  ::GdiFlush();
  const Integer strip = ClientRectInWindow(window).Top;
  EXPECT_EQ(CachePixel(printed, 0, printed.Height() / 2), FlatSection(kFlatEdit));
  EXPECT_EQ(CachePixel(printed, printed.Width() / 2, printed.Height() - 1), FlatSection(kFlatEdit));
  EXPECT_EQ(CachePixel(printed, printed.Width() - 1, printed.Height() / 2), FlatSection(kFlatEdit));
  // The client area, erased in the skin's colour, inside the frame.
  EXPECT_EQ(CachePixel(printed, printed.Width() - strip - 3, printed.Height() / 2), FlatSection(kFlatEdit));
}

}  // namespace edit_handler_test
}  // namespace tervane::test
