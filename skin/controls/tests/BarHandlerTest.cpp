// The tool bar and status bar handlers under Wine, with skins/test-flat. Tool bar: the bar's
// section behind the buttons, each button from "TOOLBUTTON" with its glyph, hot under the mouse
// and pressed while held (the glyph one pixel lower and to the right), back to normal when the
// mouse leaves, a checked button pressed, a disabled one faded into the bar; drop-down indexes
// from notifications checked, none read from another thread; a handler on a window that is no tool
// bar does nothing of its own.
// Status bar: panels over the bar's section with a divider after each but the last, or framed by
// the section's panel mask (the whole bar in simple mode); owner-drawn panels left to their event;
// panel texts read only for panels that exist; the BorderWidth band from the skin. Saves
// screenshots to artifacts/.

#include <gtest/gtest.h>

#include "platform/core/Win32.h"
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/ToolBar.h"
#include "platform/ui/graphics/ImageList.h"
#include "platform/ui/tests/SystemInput.h"
#include "skin/controls/bars/StatusBarHandler.h"
#include "skin/controls/bars/ToolBarHandler.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {
namespace bar_handler_test {

// Places in the flat skin's table.
constexpr int kStatusBar = 31, kToolBar = 47, kToolButton = 39, kDivider = 40, kStatusFramed = 48;
constexpr COLORREF kImageColours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};
constexpr COLORREF kOwnerDrawn = RGB(255, 255, 0);

COLORREF Colour(int section, bool hot = false) {
  const flat_skin::Rgb rgb = flat_skin::SectionColour(section, hot);
  return RGB(rgb.R, rgb.G, rgb.B);
}

bool Close(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 2 && std::abs(GetGValue(a) - GetGValue(b)) <= 2 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 2;
}

// 40 per cent of the colour over 60 per cent of what lies behind.
COLORREF Faded(COLORREF colour, COLORREF under) {
  auto mix = [](int c, int p) { return static_cast<int>(std::lround(0.4 * c + 0.6 * p)); };
  return RGB(mix(GetRValue(colour), GetRValue(under)), mix(GetGValue(colour), GetGValue(under)),
             mix(GetBValue(colour), GetBValue(under)));
}

// The box of the pixels of one colour inside `area`.
TRect BoxOf(const TPixels& pixels, const TRect& area, COLORREF colour) {
  TRect box{area.Right, area.Bottom, area.Left, area.Top};
  for (Integer y = area.Top; y < area.Bottom; ++y)
    for (Integer x = area.Left; x < area.Right; ++x) {
      if (pixels.At(x, y) != colour) continue;
      box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
    }
  return box;
}

void LeftButton(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  ::SendInput(1, &input, sizeof input);
  EXPECT_TRUE(SettleInput()) << (down ? "the press" : "the release") << " not handled";
}

class TPanelPainter : public TObject {
 public:
  void Draw(TStatusBar* bar, TStatusPanel*, const TRect& rect) {
    bar->Canvas()->Brush()->SetColor(static_cast<TColor>(kOwnerDrawn));
    bar->Canvas()->FillRect(rect);
  }
};

class BarHandlerTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    form_->SetBounds(60, 60, 420, 240);
  }
  void TearDown() override {
    LeftButton(false);
    handlers_.clear();
    data_.clear();
    SkinnedFormFixture::TearDown();
  }
  template <class Handler>
  Handler* Hook(TWinControl* control, const AnsiString& section = "") {
    auto data = std::make_unique<TsCommonData>(control, true);
    data->OwnerControl = control;
    TacHandlerPtr<Handler> handler = TacMainWnd::Create<Handler>(control->Handle(), data.get(), nullptr, section);
    Handler* raw = handler.get();
    data_.push_back(std::move(data));
    handlers_.push_back(TacHandlerPtr<TacMainWnd>(handler.release()));
    return raw;
  }
  TPixels Shot(TWinControl* control, const std::string& name) {
    ::RedrawWindow(control->Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(PumpUntilIdle());
    SaveScreenshot("bars-" + name);
    return CaptureWindow(control->Handle());
  }

  std::vector<std::unique_ptr<TsCommonData>> data_;
  std::vector<TacHandlerPtr<TacMainWnd>> handlers_;
};

class ToolBarControlHandlerTest : public BarHandlerTest {
 protected:
  void SetUp() override {
    BarHandlerTest::SetUp();
    images_ = new TImageList(form_);
    for (COLORREF colour : kImageColours) {
      TBitmap image(16, 16, pf24bit);
      image.Canvas()->Brush()->SetColor(static_cast<TColor>(colour));
      image.Canvas()->FillRect(Rect(0, 0, 16, 16));
      images_->Add(&image, nullptr);
    }
    bar_ = new TToolBar(form_);
    bar_->SetHeight(40);
    bar_->SetButtonHeight(32);
    bar_->SetButtonWidth(44);
    bar_->SetImages(images_);
    bar_->SetParent(form_);
    struct Plan {
      TToolButtonStyle style;
      Integer image;
    };
    for (const Plan& plan : {Plan{tbsButton, 0}, Plan{tbsCheck, 1}, Plan{tbsButton, 2}, Plan{tbsDropDown, 0}}) {
      auto* button = new TToolButton(form_);
      button->SetStyle(plan.style);
      button->SetImageIndex(plan.image);
      button->SetParent(bar_);
      buttons_.push_back(button);
    }
    buttons_[2]->SetEnabled(false);
    ShowForm();
    handler_ = Hook<TacToolBarVCLWnd>(bar_);
  }
  // A button's rectangle in window coordinates of the bar.
  TRect ItemInWindow(Integer index) {
    TRect item = handler_->ItemRect(index);
    const TRect client = handler_->ClientOffsetRect();
    item.Offset(client.Left, client.Top);
    return item;
  }
  COLORREF Face(const TPixels& pixels, Integer index) {
    const TRect item = ItemInWindow(index);
    return pixels.At(item.Left + 4, item.Bottom - 5);
  }

  TImageList* images_ = nullptr;
  TToolBar* bar_ = nullptr;
  std::vector<TToolButton*> buttons_;
  TacToolBarVCLWnd* handler_ = nullptr;
};

TEST_F(ToolBarControlHandlerTest, ButtonsShowTheirStatesReachedByInputWithTheirGlyphs) {
  ASSERT_EQ(handler_->ToolBar, bar_);
  const TPixels idle = Shot(bar_, "toolbar-normal");
  EXPECT_EQ(Face(idle, 0), Colour(kToolButton));
  EXPECT_EQ(idle.At(bar_->Width() - 6, bar_->Height() / 2), Colour(kToolBar));
  const TRect first = ItemInWindow(0);
  const TRect glyph = BoxOf(idle, first, kImageColours[0]);
  EXPECT_EQ(glyph.Width(), 16);
  EXPECT_EQ(glyph.Height(), 16);
  EXPECT_EQ(glyph.Left, first.Left + (first.Width() - 16) / 2 + 1);
  EXPECT_EQ(CountColour(idle, kImageColours[1], ItemInWindow(1)), 256);

  MoveTo(bar_->ClientToScreen({(first.Left + first.Right) / 2 - handler_->ClientOffsetRect().Left,
                               (first.Top + first.Bottom) / 2 - handler_->ClientOffsetRect().Top}));
  ASSERT_TRUE(PumpUntil([&] { return handler_->HotIndex == 0; }));
  const TPixels hot = Shot(bar_, "toolbar-hot");
  EXPECT_EQ(Face(hot, 0), Colour(kToolButton, true));
  EXPECT_EQ(Face(hot, 1), Colour(kToolButton));

  LeftButton(true);
  const TPixels pressed = Shot(bar_, "toolbar-pressed");
  EXPECT_EQ(Face(pressed, 0), Colour(kToolButton, true));  // the skin's last state
  const TRect down = BoxOf(pressed, first, kImageColours[0]);
  EXPECT_EQ(down.Left, glyph.Left + 1);
  EXPECT_EQ(down.Top, glyph.Top + 1);
  LeftButton(false);

  ParkCursor();
  ASSERT_TRUE(PumpUntil([&] { return handler_->HotIndex == -1; }));
  const TPixels left = Shot(bar_, "toolbar-left");
  EXPECT_EQ(Face(left, 0), Colour(kToolButton));
  EXPECT_EQ(BoxOf(left, first, kImageColours[0]), glyph);

  // A checked button looks pressed without the mouse; a disabled one is faded into the bar.
  const TRect check = ItemInWindow(1);
  ClickAt(bar_->ClientToScreen({(check.Left + check.Right) / 2 - handler_->ClientOffsetRect().Left,
                                (check.Top + check.Bottom) / 2 - handler_->ClientOffsetRect().Top}));
  ASSERT_TRUE(PumpUntil([&] { return buttons_[1]->Down(); }));
  ParkCursor();
  ASSERT_TRUE(PumpUntil([&] { return handler_->HotIndex == -1; })) << "the hot button kept its look";
  const TPixels checked = Shot(bar_, "toolbar-checked-disabled");
  EXPECT_EQ(Face(checked, 1), Colour(kToolButton, true));
  EXPECT_TRUE(Close(Face(checked, 2), Faded(Colour(kToolButton), Colour(kToolBar))))
      << std::hex << Face(checked, 2) << " " << Faded(Colour(kToolButton), Colour(kToolBar));
}

TEST_F(ToolBarControlHandlerTest, DropDownIndexesFromNotificationsAreChecked) {
  auto dropDown = [&](int item) {
    NMTOOLBARA notice{};
    notice.hdr.hwndFrom = bar_->Handle();
    notice.hdr.code = TBN_DROPDOWN;
    notice.iItem = item;
    bar_->Perform(CN_NOTIFY, 0, reinterpret_cast<NativeInt>(&notice));
  };
  for (int bad : {-1, 4, 99}) {
    dropDown(bad);
    EXPECT_EQ(handler_->DropDownButton, nullptr) << bad;
  }
  dropDown(3);
  EXPECT_EQ(handler_->DropDownButton, buttons_[3]);
  bar_->Perform(CN_DROPDOWNCLOSED, 0, 0);
  EXPECT_EQ(handler_->DropDownButton, nullptr);
  EXPECT_EQ(handler_->HotIndex, -1);
}

// A control that counts the notifications its parent reflects to it.
class TNoticeCounter : public TPanel {
 public:
  using TPanel::TPanel;
  int Notices = 0;

 protected:
  void WndProc(TMessage& message) override {
    if (message.Msg == CN_NOTIFY) ++Notices;
    TPanel::WndProc(message);
  }
};

TEST_F(ToolBarControlHandlerTest, ANotificationFromAnotherThreadIsNotRead) {
  auto* counter = new TNoticeCounter(form_);
  counter->SetParent(form_);
  counter->SetBounds(10, 150, 40, 20);
  // Well-formed records, so that reading them shows as a reflected notice or a taken drop-down
  // button instead of a crash.
  NMTOOLBARA notice{};
  notice.hdr.hwndFrom = bar_->Handle();
  notice.hdr.code = TBN_DROPDOWN;
  notice.iItem = 3;
  NMHDR counted{};
  counted.hwndFrom = counter->Handle();
  counted.code = NM_CLICK;
  std::atomic<bool> done{false};
  // Sent to the parent, which would read the record to reflect it: first an address that names
  // nothing (another process's, say), then the well-formed records.
  std::thread sender([&] {
    ::SendMessageA(form_->Handle(), WM_NOTIFY, 0, static_cast<LPARAM>(0x10));
    ::SendMessageA(form_->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    ::SendMessageA(form_->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&counted));
    done = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  sender.join();
  EXPECT_EQ(handler_->DropDownButton, nullptr);
  EXPECT_EQ(counter->Notices, 0);
  // The children's own notifications, on this thread, are still reflected and heard.
  form_->Perform(WM_NOTIFY, 0, reinterpret_cast<NativeInt>(&counted));
  EXPECT_EQ(counter->Notices, 1);
  form_->Perform(WM_NOTIFY, 0, reinterpret_cast<NativeInt>(&notice));
  EXPECT_EQ(handler_->DropDownButton, buttons_[3]);
}

TEST_F(ToolBarControlHandlerTest, ADropDownArrowWithAMaskLayoutOfMinusOnePaints) {
  // The loader takes -1 for "missing"; the arrow's image then has one band, as in every handler.
  // The flat skin has no arrow glyph: one of its images stands for it.
  Integer glyph = -1;
  for (std::size_t i = 0; i < manager_->ImageTable().size() && glyph < 0; ++i)
    if (manager_->ImageTable()[i].FrameCount > 0 && !manager_->ImageTable()[i].SourceRect.IsEmpty())
      glyph = static_cast<Integer>(i);
  ASSERT_GE(glyph, 0);
  manager_->CommonIndexes().ScrollBtnGlyphs[1] = static_cast<SmallInt>(glyph);
  manager_->ImageTable()[static_cast<std::size_t>(glyph)].MaskLayout = -1;
  const TPixels pixels = Shot(bar_, "toolbar-arrow-layout");
  EXPECT_EQ(Face(pixels, 3), Colour(kToolButton));
}

TEST_F(ToolBarControlHandlerTest, InListLayoutTheGlyphSitsLeftAndTheCaptionAfterIt) {
  // Both settings make the bar's window anew, which the handler of the old one lets go of (and
  // the bar's events with it); a new handler takes the new window.
  bar_->SetShowCaptions(true);
  bar_->SetList(true);
  buttons_[0]->SetCaption("Open");
  EXPECT_TRUE(handler_->Unhooked());
  EXPECT_FALSE(bar_->OnAdvancedCustomDrawButton.Assigned());
  handler_ = Hook<TacToolBarVCLWnd>(bar_);
  ASSERT_TRUE(PumpUntilIdle());
  const TPixels pixels = Shot(bar_, "toolbar-list");
  const TRect item = ItemInWindow(0);
  const TRect glyph = BoxOf(pixels, item, kImageColours[0]);
  EXPECT_EQ(glyph.Left, item.Left + 5);
  EXPECT_EQ(glyph.Width(), 16);
  // The caption, in the button section's font colour, is centred in the room that starts six
  // pixels after the image and ends two before the button's right edge.
  const TRect text = BoxOf(pixels, item, Colour(kToolButton, true));
  ASSERT_GT(text.Width(), 0);
  const Integer before = text.Left - (item.Left + 16 + 6), after = (item.Right - 2) - text.Right;
  EXPECT_GE(before, 0);
  EXPECT_GE(after, 0);
  EXPECT_LE(std::abs(before - after), 3) << before << " " << after;
}

TEST_F(ToolBarControlHandlerTest, ABarFreedBeforeItsHandlerIsLetGo) {
  EXPECT_TRUE(bar_->OnAdvancedCustomDrawButton.Assigned());
  FreeComponent(bar_);
  bar_ = nullptr;
  EXPECT_EQ(handler_->ToolBar, nullptr);
  EXPECT_TRUE(handler_->Unhooked());
  // The handler is released in TearDown without reaching the freed bar.
}

TEST_F(BarHandlerTest, AToolBarHandlerOnAnotherControlDoesNothingOfItsOwn) {
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  panel->SetBounds(10, 10, 200, 40);
  ShowForm();
  auto* handler = Hook<TacToolBarVCLWnd>(panel);
  EXPECT_EQ(handler->ToolBar, nullptr);
  const NativeInt manager = reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get()));
  SendSkinCommand(panel->Handle(), scSkinApplied, manager);
  SendSkinCommand(panel->Handle(), scReloadLook, manager);
  NMTOOLBARA notice{};
  notice.hdr.code = TBN_DROPDOWN;
  panel->Perform(CN_NOTIFY, 0, reinterpret_cast<NativeInt>(&notice));
  panel->Perform(CN_DROPDOWNCLOSED, 0, 0);
  MoveTo(ScreenCenterOf(panel));
  ASSERT_TRUE(PumpUntilIdle());
  handler->RepaintButton(0);
  TTBCustomDrawFlags flags;
  bool defaultDraw = false;
  handler->CustomDrawButton(nullptr, nullptr, {}, cdPrePaint, flags, defaultDraw);
  EXPECT_TRUE(defaultDraw);
  EXPECT_EQ(handler->ButtonAtPoint({10, 10}), -1);
  EXPECT_EQ(handler->HotIndex, -1);
  SendSkinCommand(panel->Handle(), scSkinRemoved, manager);
  ParkCursor();
}

class StatusBarHandlerTest : public BarHandlerTest {
 protected:
  TStatusBar* AddBar(Integer top) {
    auto* bar = new TStatusBar(form_);
    bar->SetAlign(alNone);
    bar->SetSizeGrip(false);
    bar->SetParent(form_);
    bar->SetBounds(0, top, 400, 24);
    for (const char* text : {"Ready", "A panel text far too long to fit in", "End"}) {
      TStatusPanel* panel = bar->Panels()->Add();
      panel->SetText(text);
      panel->SetWidth(110);
    }
    return bar;
  }
  // Panel `index`'s rectangle in window coordinates, as the handler paints it.
  static TRect Panel(TStatusBar* bar, Integer index) {
    TRect rect = bar->PanelRect(index);
    const TRect client = ClientRectInWindow(bar->Handle());
    rect.Offset(client.Left, client.Top);
    rect.Inflate(-1, -1);
    return rect;
  }
};

TEST_F(StatusBarHandlerTest, PanelsAreDividedOrFramedFromTheSkin) {
  TStatusBar* divided = AddBar(20);
  TStatusBar* framed = AddBar(80);
  ShowForm();
  Hook<TacStatusBarWnd>(divided);
  auto* framedHandler = Hook<TacStatusBarWnd>(framed, "STATUSBARFRAMED");

  const TPixels plain = Shot(divided, "status-divided");
  const Integer middle = divided->Height() / 2;
  for (Integer i = 0; i < 3; ++i) {
    const TRect panel = Panel(divided, i);
    EXPECT_EQ(plain.At(panel.Left + 60, panel.Bottom - 2), Colour(kStatusBar)) << i;
    // A divider at the right end of every panel but the last.
    EXPECT_EQ(plain.At(panel.Right - 4, middle), i < 2 ? Colour(kDivider) : Colour(kStatusBar)) << i;
  }
  // The text is written in the section's font colour.
  EXPECT_GT(CountColour(plain, Colour(kStatusBar, true), Panel(divided, 0)), 10);

  const TPixels boxed = Shot(framed, "status-framed");
  for (Integer i = 0; i < 3; ++i) {
    const TRect panel = Panel(framed, i);
    EXPECT_EQ(boxed.At((panel.Left + panel.Right) / 2, panel.Top), Colour(kDivider)) << i;
    EXPECT_EQ(boxed.At(panel.Left, (panel.Top + panel.Bottom) / 2), Colour(kDivider)) << i;
    EXPECT_EQ(boxed.At(panel.Right - 8, panel.Bottom - 4), Colour(kStatusFramed)) << i;
  }

  // In simple mode the panel mask frames the whole bar, around the simple text.
  framed->SetSimpleText("Loading");
  framed->SetSimplePanel(true);
  ASSERT_TRUE(framedHandler->IsSimple());
  EXPECT_EQ(framedHandler->PanelText(-1), "Loading");
  const TPixels simple = Shot(framed, "status-simple");
  EXPECT_EQ(simple.At(framed->Width() / 2, 0), Colour(kDivider));
  EXPECT_EQ(simple.At(framed->Width() - 1, framed->Height() / 2), Colour(kDivider));
  EXPECT_EQ(simple.At(framed->Width() - 60, framed->Height() / 2), Colour(kStatusFramed));
  EXPECT_GT(CountColour(simple, Colour(kStatusFramed, true), {2, 2, 120, framed->Height() - 2}), 10);
}

TEST_F(StatusBarHandlerTest, ATextTooLongForItsPanelEndsInAnEllipsisInsideThePanel) {
  TStatusBar* bar = AddBar(20);
  ShowForm();
  Hook<TacStatusBarWnd>(bar);
  const TPixels pixels = Shot(bar, "status-ellipsis");
  const COLORREF ink = Colour(kStatusBar, true);
  const TRect panel = Panel(bar, 1);
  const TRect text = BoxOf(pixels, panel, ink);
  ASSERT_GT(text.Width(), 20);
  EXPECT_LT(text.Right, panel.Right - 4);  // before the divider, nothing cut at the edge
  // The last column of ink is the ellipsis's last dot, not the stem of a letter cut at the edge.
  const int lastColumn = CountColour(pixels, ink, {text.Right - 1, panel.Top, text.Right, panel.Bottom});
  EXPECT_GE(lastColumn, 1);
  EXPECT_LE(lastColumn, 2);
}

TEST_F(StatusBarHandlerTest, OwnerDrawnPanelsAreLeftToTheirEventAndTextsToExistingPanels) {
  TStatusBar* bar = AddBar(20);
  bar->Panels()->Items(1)->SetStyle(psOwnerDraw);
  ShowForm();
  auto* handler = Hook<TacStatusBarWnd>(bar);
  EXPECT_EQ(handler->StatusBar, bar);
  const TRect panel = Panel(bar, 1);

  TPixels pixels = Shot(bar, "status-owner-empty");
  EXPECT_EQ(CountColour(pixels, Colour(kStatusBar, true), panel), 0);  // no text
  EXPECT_EQ(CountColour(pixels, kOwnerDrawn, panel), 0);

  TPanelPainter painter;
  bar->OnDrawPanel = TDrawPanelEvent(&painter, &TPanelPainter::Draw);
  pixels = Shot(bar, "status-owner-drawn");
  EXPECT_GT(CountColour(pixels, kOwnerDrawn, panel), panel.Width() * panel.Height() / 2);
  bar->OnDrawPanel = nullptr;

  EXPECT_EQ(handler->PanelText(0), "Ready");
  EXPECT_EQ(handler->PanelText(2), "End");
  for (Integer bad : {-1, 3, 1000}) EXPECT_EQ(handler->PanelText(bad), "") << bad;
  EXPECT_EQ(handler->PanelRect(7), TRect{});
}

TEST_F(StatusBarHandlerTest, TheBorderWidthBandComesFromTheSkin) {
  TStatusBar* bar = AddBar(20);
  bar->SetHeight(32);
  bar->SetBorderWidth(3);
  ShowForm();
  Hook<TacStatusBarWnd>(bar, "STATUSBARFRAMED");
  const TPixels pixels = Shot(bar, "status-border");
  // The section's own mask (its colour) under the band, where the system would fill the bar's colour.
  for (const TPoint at : {TPoint{1, bar->Height() / 2}, TPoint{bar->Width() / 2, 1},
                          TPoint{bar->Width() - 2, bar->Height() / 2}})
    EXPECT_EQ(pixels.At(at.X, at.Y), Colour(kStatusFramed)) << at.X << "," << at.Y;
  // The panels sit inside the band.
  const TRect first = Panel(bar, 0);
  EXPECT_GE(first.Left, 3 + 1);
  EXPECT_EQ(pixels.At(first.Left, (first.Top + first.Bottom) / 2), Colour(kDivider));
}

}  // namespace bar_handler_test
}  // namespace tervane::test
