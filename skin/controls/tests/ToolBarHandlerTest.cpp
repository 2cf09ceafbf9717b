// The system toolbar handler under Wine, on toolbars made as a file dialog holds them (an image
// list, captions, a separator, a disabled button, a button naming an image the list lacks): the
// buttons, separator, images and the client-edge border paint from skins/test-flat; the hot and
// pressed states come from real mouse input (the image moves one pixel when pressed), a disabled
// button lets 40 per cent of the bar show through, and a caption longer than any fixed buffer is
// read whole. Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/ui/tests/SystemInput.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/controls/toolbars/ToolBarHandler.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {
namespace tool_bar_handler_test {

constexpr int kToolButtonSection = 39;
constexpr int kDividerSection = 40;
constexpr int kBarSection = 41;
constexpr COLORREF kImageColours[] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200)};

COLORREF Colour(int section, bool hot) {
  const flat_skin::Rgb rgb = flat_skin::SectionColour(section, hot);
  return RGB(rgb.R, rgb.G, rgb.B);
}

void LeftButton(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  ::SendInput(1, &input, sizeof input);
  EXPECT_TRUE(SettleInput()) << (down ? "the press" : "the release") << " not handled";
}

// A solid 16 x 16 image.
HBITMAP SolidImage(COLORREF colour) {
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  HBRUSH brush = ::CreateSolidBrush(colour);
  RECT all{0, 0, 16, 16};
  ::FillRect(dc, &all, brush);
  ::DeleteObject(brush);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  return bitmap;
}

// A toolbar window of the system's class with its image list (owned here: the toolbar does not
// free it).
class TToolBarWindow {
 public:
  TToolBarWindow(HWND parent, DWORD style, DWORD exStyle, TRect bounds) {
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&classes);
    window_ = ::CreateWindowExA(exStyle, TOOLBARCLASSNAMEA, "",
                                WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER | style,
                                bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), parent, nullptr,
                                ::GetModuleHandleA(nullptr), nullptr);
    ::SendMessageA(window_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    ::SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
    images_ = ::ImageList_Create(16, 16, ILC_COLOR24, 3, 0);
    for (COLORREF colour : kImageColours) {
      HBITMAP image = SolidImage(colour);
      ::ImageList_Add(images_, image, nullptr);
      ::DeleteObject(image);
    }
    ::SendMessageA(window_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
  }
  ~TToolBarWindow() {
    ::DestroyWindow(window_);
    ::ImageList_Destroy(images_);
  }
  TToolBarWindow(const TToolBarWindow&) = delete;
  TToolBarWindow& operator=(const TToolBarWindow&) = delete;

  // Adds a button: image index, command, state, style and caption (null: none).
  void Add(int image, int command, BYTE state, BYTE style, const char* caption) {
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = command;
    button.fsState = state;
    button.fsStyle = style;
    if (caption) {
      std::string text(caption);
      text.push_back('\0');
      button.iString = ::SendMessageA(window_, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else {
      button.iString = -1;
    }
    ::SendMessageA(window_, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&button));
  }
  // The button's rectangle in window coordinates (the border added).
  TRect ItemRect(int index) const {
    RECT item{};
    ::SendMessageA(window_, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    RECT window{}, client{};
    ::GetWindowRect(window_, &window);
    ::GetClientRect(window_, &client);
    const int border = ((window.bottom - window.top) - client.bottom) / 2;
    return {item.left + border, item.top + border, item.right + border, item.bottom + border};
  }
  TPoint ScreenCentre(int index) const {
    RECT window{};
    ::GetWindowRect(window_, &window);
    const TRect item = ItemRect(index);
    return {window.left + (item.Left + item.Right) / 2, window.top + (item.Top + item.Bottom) / 2};
  }
  HWND Handle() const { return window_; }

 private:
  HWND window_ = nullptr;
  HIMAGELIST images_ = nullptr;
};

// Where a button shows its face and its image, in window coordinates.
TPoint FaceProbe(const TRect& item) { return {item.Left + 2, (item.Top + item.Bottom) / 2}; }
TPoint ImageCorner(const TRect& item, int shift) {
  return {item.Left + shift + (item.Width() - 16) / 2, item.Top + shift + 4};
}

class ToolBarHandlerTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    form_->SetBounds(40, 40, 420, 200);
    ShowForm();
    flat_ = std::make_unique<TToolBarWindow>(form_->Handle(), TBSTYLE_FLAT, WS_EX_CLIENTEDGE, TRect{10, 10, 400, 60});
    Fill(*flat_);
    plain_ = std::make_unique<TToolBarWindow>(form_->Handle(), 0, 0, TRect{10, 90, 400, 136});
    Fill(*plain_);
    flatHandler_ = TacMainWnd::Create<TacToolBarWnd>(flat_->Handle(), nullptr, nullptr, "BAR");
    plainHandler_ = TacMainWnd::Create<TacToolBarWnd>(plain_->Handle(), nullptr, nullptr, "CHECKBOX");
    for (HWND bar : {flat_->Handle(), plain_->Handle()})
      ::RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    LeftButton(false);
    flatHandler_.reset();
    plainHandler_.reset();
    flat_.reset();
    plain_.reset();
    SkinnedFormFixture::TearDown();
  }
  static void Fill(TToolBarWindow& bar) {
    bar.Add(0, 100, TBSTATE_ENABLED, BTNS_BUTTON, "Back");
    bar.Add(8, 0, 0, BTNS_SEP, nullptr);
    bar.Add(1, 101, TBSTATE_ENABLED, BTNS_BUTTON, "Up");
    bar.Add(2, 102, 0, BTNS_BUTTON, "Off");
    bar.Add(57, 103, TBSTATE_ENABLED, BTNS_BUTTON, "Lost");  // names an image the list lacks
    ::SendMessageA(bar.Handle(), TB_AUTOSIZE, 0, 0);
  }
  TPixels Shot(const char* name, HWND window) {
    EXPECT_TRUE(PumpUntilIdle());
    SaveScreenshot(std::string("tool-bar-") + name);
    return CaptureWindow(window);
  }

  std::unique_ptr<TToolBarWindow> flat_, plain_;
  TacHandlerPtr<TacToolBarWnd> flatHandler_, plainHandler_;
};

TEST_F(ToolBarHandlerTest, ButtonsSeparatorImagesAndBorderPaintFromTheSkin) {
  const TPixels pixels = Shot("flat", flat_->Handle());
  const COLORREF face = Colour(kToolButtonSection, false), bar = Colour(kBarSection, false);
  EXPECT_EQ(flatHandler_->BorderWidth, 2);
  EXPECT_EQ(pixels.At(1, pixels.Height / 2), bar);  // the client edge drawn from the cache

  const TRect back = flat_->ItemRect(0);
  const TPoint backFace = FaceProbe(back), backImage = ImageCorner(back, 0);
  EXPECT_EQ(pixels.At(backFace.X, backFace.Y), face);
  EXPECT_EQ(pixels.At(backImage.X + 8, backImage.Y + 8), kImageColours[0]);
  EXPECT_GT(CountPixelsUnlike(pixels, TRect{back.Left + 3, backImage.Y + 18, back.Right - 3, back.Bottom - 2}, face),
            5);  // the caption below the image

  const TRect separator = flat_->ItemRect(1);
  const Integer middle = (separator.Top + separator.Bottom) / 2;
  EXPECT_EQ(pixels.At(separator.Left + separator.Width() / 2, middle), Colour(kDividerSection, false));
  EXPECT_EQ(pixels.At(separator.Left, middle), bar);

  // Disabled: 40 per cent of the button over the bar.
  const TRect off = flat_->ItemRect(3);
  const COLORREF dimmed = pixels.At(FaceProbe(off).X, FaceProbe(off).Y);
  EXPECT_TRUE(Close(dimmed, Dimmed(face, bar))) << std::hex << dimmed;

  // An image index the list does not hold draws no image (the caption then starts at the top).
  const TRect lost = flat_->ItemRect(4);
  const TPoint lostImage = ImageCorner(lost, 0);
  EXPECT_EQ(pixels.At(lostImage.X + 1, lostImage.Y + 15), face);

  // The plain bar: buttons from the same section over its own background.
  const TPixels plain = Shot("plain", plain_->Handle());
  const TRect up = plain_->ItemRect(2);
  EXPECT_EQ(plain.At(FaceProbe(up).X, FaceProbe(up).Y), face);
  EXPECT_EQ(plain.At(ImageCorner(up, 0).X + 8, ImageCorner(up, 0).Y + 8), kImageColours[1]);
}

TEST_F(ToolBarHandlerTest, HotAndPressedComeFromTheMouse) {
  const COLORREF face = Colour(kToolButtonSection, false), hot = Colour(kToolButtonSection, true);
  const TRect up = flat_->ItemRect(2);
  const TPoint probe = FaceProbe(up), image = ImageCorner(up, 0);

  MoveTo(flat_->ScreenCentre(2));
  ASSERT_TRUE(PumpUntilIdle());
  ::RedrawWindow(flat_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const TPixels over = Shot("hot", flat_->Handle());
  EXPECT_EQ(over.At(probe.X, probe.Y), hot);
  EXPECT_EQ(over.At(image.X, image.Y), kImageColours[1]);

  LeftButton(true);
  ASSERT_NE(::SendMessageA(flat_->Handle(), TB_ISBUTTONPRESSED, 101, 0), 0);
  ::RedrawWindow(flat_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const TPixels pressed = Shot("pressed", flat_->Handle());
  EXPECT_EQ(pressed.At(probe.X, probe.Y), hot);  // two skin states: pressed shows the last one
  EXPECT_EQ(pressed.At(image.X, image.Y), hot);  // the image moved one pixel right and down
  EXPECT_EQ(pressed.At(image.X + 16, image.Y + 16), kImageColours[1]);
  LeftButton(false);

  // Hot without any hover message: the cursor over a button of the plain bar.
  MoveTo(plain_->ScreenCentre(0));
  ASSERT_TRUE(PumpUntilIdle());
  ::RedrawWindow(plain_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const TPixels plain = Shot("plain-hot", plain_->Handle());
  const TPoint plainProbe = FaceProbe(plain_->ItemRect(0));
  EXPECT_EQ(plain.At(plainProbe.X, plainProbe.Y), hot);
  ParkCursor();
  ASSERT_TRUE(PumpUntilIdle());
  ::RedrawWindow(plain_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(CaptureWindow(plain_->Handle()).At(plainProbe.X, plainProbe.Y), face);
}

TEST_F(ToolBarHandlerTest, ACaptionLongerThanAnyFixedBufferIsReadWhole) {
  TToolBarWindow bar(form_->Handle(), TBSTYLE_FLAT, 0, TRect{10, 150, 400, 190});
  const std::string caption(700, 'x');
  bar.Add(0, 200, TBSTATE_ENABLED, BTNS_BUTTON, caption.c_str());
  EXPECT_EQ(ReadToolButtonText(bar.Handle(), 200), caption);
  EXPECT_EQ(ReadToolButtonText(bar.Handle(), 999), "");  // no such button
  auto handler = TacMainWnd::Create<TacToolBarWnd>(bar.Handle(), nullptr, nullptr, "BAR");
  ::RedrawWindow(bar.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(CaptureWindow(bar.Handle()).At(FaceProbe(bar.ItemRect(0)).X, FaceProbe(bar.ItemRect(0)).Y),
            Colour(kToolButtonSection, false));
}

}  // namespace tool_bar_handler_test
}  // namespace tervane::test
