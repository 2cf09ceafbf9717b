// A skinned form's title under Wine, by real input, with the threaded timers ticked by hand: a title
// button's new look fades in and out on its overlay (each frame's alpha, its picture and where it
// lies; the blend a compositor would show computed from the overlay's pixel over the window's),
// a press drawn afresh and shown at once; a user title button painted with its glyph and firing its
// events when clicked; the title icon from a glyph or the form's icon, its click opening the
// system menu; the added title painted after the caption or alone; a minimise by a click on its
// button (with extended borders the picture shrunk holds the form's controls), and the minimise and
// restore animation of a form with extended borders played on its border window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/tests/ManualTimerClock.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/windows/animation/MinimizeAnimation.h"
#include "skin/windows/animation/TitleButtonAnimation.h"
#include "skin/windows/borderwindow/BorderForm.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/FlatSkinColours.h"
#include "skin/windows/tests/FlatSkinPixels.h"
#include "skin/windows/tests/LayeredProbes.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace title_button_animation_test {

using flat_skin::IconColour;
using flat_skin::kCloseIcon;

void SendButton(DWORD flag) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flag;
  ::SendInput(1, &input, sizeof(INPUT));
  SettleInput();
}

COLORREF ScreenPixel(TPoint at) {
  const HDC screen = ::GetDC(nullptr);
  const COLORREF colour = ::GetPixel(screen, at.X, at.Y);
  ::ReleaseDC(nullptr, screen);
  return colour;
}

// Waits until the screen shows `colour` at `at`. An overlay pushed, shown or gone reaches the
// display through the X server, whose news of what it uncovered comes back later: this thread's
// being idle does not say the screen shows it yet.
bool ScreenShows(TPoint at, COLORREF colour) {
  return PumpUntil([&] { return ScreenPixel(at) == colour; });
}

// A cache pixel as a COLORREF and its alpha.
COLORREF CacheColour(TBitmap& cache, TPoint at) {
  cache.FreeContext();
  const Byte* pixel = cache.Dib().ScanLine(at.Y) + 4 * at.X;
  return RGB(pixel[2], pixel[1], pixel[0]);
}
int CacheAlpha(TBitmap& cache, TPoint at) {
  cache.FreeContext();
  return cache.Dib().ScanLine(at.Y)[4 * at.X + 3];
}

// Channel by channel, what a compositor shows of `over` at `alpha` above `under`.
COLORREF Blend(COLORREF over, COLORREF under, int alpha) {
  auto channel = [alpha](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
  return RGB(channel(GetRValue(over), GetRValue(under)), channel(GetGValue(over), GetGValue(under)),
             channel(GetBValue(over), GetBValue(under)));
}

// A glyph of `size` in one colour with 2 x 2 corners of the key colour 0xFF00FF.
std::unique_ptr<TBitmap> KeyedGlyph(int size, COLORREF colour) {
  auto glyph = std::make_unique<TBitmap>(size, size, pf24bit);
  TDib& dib = glyph->Dib();
  for (int y = 0; y < size; ++y) {
    Byte* row = dib.ScanLine(y);
    for (int x = 0; x < size; ++x) {
      const bool corner = (x < 2 || x >= size - 2) && (y < 2 || y >= size - 2);
      const COLORREF c = corner ? RGB(255, 0, 255) : colour;
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
  return glyph;
}

struct TPush {
  HWND window;
  int alpha;
  TSize size;
  COLORREF centre;  // the picture's centre pixel
  TPoint place;     // the window's top-left after the push
  int centreAlpha;  // the centre pixel's own alpha
};

class TitleButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    minAnimationBefore_ = GetWindowsMinAnimation();
    SetFramePushObserver([this](HWND window, const TBitmap& image, Byte alpha) {
      TBitmap& picture = const_cast<TBitmap&>(image);
      picture.FreeContext();
      const TDib& dib = picture.Dib();
      COLORREF centre = CLR_INVALID;
      int centreAlpha = -1;
      if (!dib.Empty() && dib.PixelFormat() == pf32bit) {
        const Byte* pixel = dib.ScanLine(dib.Height() / 2) + 4 * (dib.Width() / 2);
        centre = RGB(pixel[2], pixel[1], pixel[0]);
        centreAlpha = pixel[3];
      }
      pushes_.push_back(
          {window, alpha, {image.Width(), image.Height()}, centre, ScreenRect(window).TopLeft(), centreAlpha});
    });
  }
  void TearDown() override {
    SetFramePushObserver(nullptr);
    if (form_) FreeComponent(form_);
    manager_.reset();
    EXPECT_EQ(GetWindowsMinAnimation(), minAnimationBefore_);
  }

  void MakeManager(bool extendedBorders) {
    manager_ = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.AnimEffects().BlendOnMoving.Active = false;
      made.SetExtendedBorders(extendedBorders);
    });
  }

  void MakeForm() {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(180, 150, 360, 230);
    form_->SetCaption("title");
    provider_ = NewSkinProvider(form_);
  }

  void ShowSkinned(bool extendedBorders = false) {
    if (!form_) MakeForm();
    if (!manager_) MakeManager(extendedBorders);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ::SetForegroundWindow(form_->Handle());
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == Window() && PumpUntilIdle(); }))
        << "the form did not become the active window";
    ASSERT_NE(provider_->CurrentCache(), nullptr);
  }

  HWND Window() const { return form_->Handle(); }
  HWND BorderWindow() const { return provider_->ExtBorderForm() ? provider_->ExtBorderForm()->Window() : nullptr; }
  TPoint ScreenOf(TPoint inCache) const {
    const TRect origin = ScreenRect(BorderWindow() ? BorderWindow() : Window());
    return {origin.Left + inCache.X, origin.Top + inCache.Y};
  }
  TPoint ButtonCentre(const TacTitleButtonState& button) const {
    return ScreenOf({(button.Rect.Left + button.Rect.Right) / 2, (button.Rect.Top + button.Rect.Bottom) / 2});
  }
  TPoint CaptionPoint() const {
    const TRect window = ScreenRect(Window());
    return {window.Left + window.Width() / 2 - 40, window.Top + provider_->TopFrameHeight() / 2};
  }
  TacSBAnimation* AnimationOf(TacTitleButtonState& button) const {
    return dynamic_cast<TacSBAnimation*>(button.Animation.get());
  }

  // One elapsed wait of `timer`'s worker and its tick handled; false when no worker waited.
  bool Tick(const std::function<bool()>& enabled) {
    if (!SynchronizeUntil([this] { return clock_.Waiting() > 0; }, 2000)) return false;
    const int begun = clock_.WaitsBegun();
    if (!clock_.Elapse()) return false;
    return SynchronizeUntil([&] { return clock_.WaitsBegun() > begun || !enabled(); });
  }
  bool TickButton(TacTitleButtonState& button) {
    return Tick([&] { return AnimationOf(button) && AnimationOf(button)->Enabled(); });
  }
  // The alphas the button's overlay is shown at, one tick each, until its fade stops or `limit`.
  std::vector<int> TickButtonAlphas(TacTitleButtonState& button, int limit) {
    std::vector<int> alphas;
    for (int i = 0; i < limit && AnimationOf(button) && AnimationOf(button)->Enabled(); ++i) {
      const std::size_t before = pushes_.size();
      if (!TickButton(button)) break;
      if (pushes_.size() > before) alphas.push_back(pushes_.back().alpha);
    }
    return alphas;
  }

  TManualTimerClock clock_;
  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
  std::vector<TPush> pushes_;
  bool minAnimationBefore_ = false;
};

TEST_F(TitleButtons, AHotButtonFadesInAndOutOnItsOverlayStepByStep) {
  ShowSkinned();
  TacTitleButtonState& close = provider_->ButtonClose;
  ASSERT_FALSE(close.Rect.IsEmpty());
  const COLORREF normal = ColourOf(IconColour(kCloseIcon, tbsNormal));
  const COLORREF hot = ColourOf(IconColour(kCloseIcon, tbsHot));
  const TPoint probe = ScreenOf({close.Rect.Left + 2, close.Rect.Top + 2});
  const TRect buttonOnScreen = Bounds(ScreenOf(close.Rect.TopLeft()).X, ScreenOf(close.Rect.TopLeft()).Y,
                                      close.Rect.Width(), close.Rect.Height());

  MoveTo(ButtonCentre(close));
  ASSERT_EQ(close.State, tbsHot);
  TacSBAnimation* fade = AnimationOf(close);
  ASSERT_NE(fade, nullptr) << "glowing is allowed: the animated road";
  ASSERT_FALSE(pushes_.empty());
  EXPECT_EQ(pushes_.back().alpha, 25);
  const HWND overlay = fade->GlowWindow();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(ScreenRect(overlay), buttonOnScreen);
  const LONG_PTR exStyle = ::GetWindowLongPtrA(overlay, GWL_EXSTYLE);
  EXPECT_EQ(exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW),
            WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW)
      << "it never takes the mouse";
  EXPECT_EQ(::GetWindow(Window(), GW_HWNDPREV), overlay) << "right above the form";
  // The window itself keeps the normal look: the overlay shows the new one.
  EXPECT_EQ(CaptureWindow(Window()).At(close.Rect.Left + 2, close.Rect.Top + 2), normal);
  EXPECT_EQ(pushes_.back().centre, hot);

  // Each step: the frame's alpha, and the blend of the overlay's picture over the window's pixel.
  std::vector<int> alphas;
  for (int step = 0; step < 12 && fade->Enabled(); ++step) {
    const std::size_t before = pushes_.size();
    ASSERT_TRUE(TickButton(close));
    if (pushes_.size() == before) break;
    const TPush& push = pushes_.back();
    alphas.push_back(push.alpha);
    EXPECT_EQ(push.window, overlay);
    const COLORREF under = CaptureWindow(Window()).At(close.Rect.Left + 2, close.Rect.Top + 2);
    EXPECT_EQ(Blend(push.centre, under, push.alpha), Blend(hot, normal, step < 8 ? 25 * (step + 2) : 255))
        << "step " << step;
  }
  EXPECT_EQ(alphas, (std::vector<int>{50, 75, 100, 125, 150, 175, 200, 225, 255}));
  // Xvfb shows no alpha: the overlay shows its picture opaque.
  EXPECT_EQ(ScreenPixel(probe), hot);
  SaveScreenshot("skin_windows_titlebuttons_close_hot");
  EXPECT_TRUE(fade->Enabled()) << "the mouse is checked while it stays";

  // Away from the button: the hot look fades out and the overlay goes.
  pushes_.clear();
  MoveTo(CaptionPoint());
  EXPECT_EQ(close.State, tbsNormal);
  EXPECT_EQ(TickButtonAlphas(close, 15), (std::vector<int>{250, 225, 200, 175, 150, 125, 100, 75, 50, 25}));
  EXPECT_EQ(fade->GlowWindow(), nullptr);
  EXPECT_FALSE(::IsWindow(overlay));
  EXPECT_TRUE(ScreenShows(probe, normal)) << "the overlay's picture stays on the screen";
  EXPECT_EQ(ScreenPixel(probe), normal);

  // Back again: the same animation fades in from nothing.
  MoveTo(ButtonCentre(close));
  EXPECT_EQ(AnimationOf(close), fade);
  EXPECT_EQ(TickButtonAlphas(close, 11), (std::vector<int>{0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 255}));
  EXPECT_EQ(pushes_.back().centre, hot);
}

TEST_F(TitleButtons, APressIsShownAtOnceInItsOwnPictureAndAReleaseElsewhereFadesItOut) {
  ShowSkinned();
  TacTitleButtonState& close = provider_->ButtonClose;
  MoveTo(ButtonCentre(close));
  ASSERT_TRUE(TickButton(close));
  pushes_.clear();
  SendButton(MOUSEEVENTF_LEFTDOWN);
  ASSERT_EQ(close.State, tbsPressed);
  ASSERT_TRUE(TickButton(close));
  ASSERT_FALSE(pushes_.empty());
  EXPECT_EQ(pushes_.back().alpha, 255);
  EXPECT_EQ(pushes_.back().centre, ColourOf(IconColour(kCloseIcon, tbsPressed))) << "never the cached hot picture";
  const TPoint probe = ScreenOf({close.Rect.Left + 2, close.Rect.Top + 2});
  EXPECT_TRUE(ScreenShows(probe, ColourOf(IconColour(kCloseIcon, tbsPressed)))) << "the pressed picture is not shown";
  EXPECT_EQ(ScreenPixel(probe), ColourOf(IconColour(kCloseIcon, tbsPressed)));
  SaveScreenshot("skin_windows_titlebuttons_close_pressed");

  MoveTo(CaptionPoint());
  SendButton(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(::IsWindowVisible(Window())) << "released away from the button";
  for (int i = 0; i < 20 && AnimationOf(close)->GlowWindow(); ++i) TickButton(close);
  EXPECT_EQ(AnimationOf(close)->GlowWindow(), nullptr);
  EXPECT_TRUE(ScreenShows(probe, ColourOf(IconColour(kCloseIcon, tbsNormal)))) << "the overlay's picture stays on the screen";
  EXPECT_EQ(ScreenPixel(probe), ColourOf(IconColour(kCloseIcon, tbsNormal)));
}

TEST_F(TitleButtons, WithoutGlowingOrBorderWindowTheButtonIsRepaintedDirectly) {
  MakeForm();
  MakeManager(false);
  manager_->Effects().SetAllowGlowing(false);
  ShowSkinned();
  TacTitleButtonState& close = provider_->ButtonClose;
  MoveTo(ButtonCentre(close));
  ASSERT_EQ(close.State, tbsHot);
  EXPECT_EQ(close.Animation, nullptr);
  EXPECT_EQ(CaptureWindow(Window()).At(close.Rect.Left + 2, close.Rect.Top + 2),
            ColourOf(IconColour(kCloseIcon, tbsHot)));
}

TEST_F(TitleButtons, AUserTitleButtonShowsItsGlyphAndFiresItsEventsByRealInput) {
  MakeForm();
  struct TEvents : TObject {
    int down = 0, up = 0;
    TObject* sender = nullptr;
    void Down(TObject* s, TMouseButton, TShiftState, Integer, Integer) { ++down, sender = s; }
    void Up(TObject* s, TMouseButton, TShiftState, Integer, Integer) { ++up, sender = s; }
  } events;
  const COLORREF green = RGB(20, 200, 40);
  TsTitleButton* hidden = provider_->TitleButtons()->Add();
  hidden->SetVisible(false);
  TsTitleButton* button = provider_->TitleButtons()->Add();
  button->SetUseSkinData(false);
  button->SetGlyph(KeyedGlyph(12, green).get());
  button->OnMouseDown = TMouseEvent(&events, &TEvents::Down);
  button->OnMouseUp = TMouseEvent(&events, &TEvents::Up);
  ShowSkinned();

  TacTitleButtonState& state = button->ButtonState();
  ASSERT_FALSE(state.Rect.IsEmpty());
  EXPECT_TRUE(hidden->ButtonState().Rect.IsEmpty()) << "a hidden button takes no room";
  EXPECT_LT(state.Rect.Right, provider_->ButtonMin.Rect.Left) << "left of the system buttons";
  TBitmap& cache = *provider_->CurrentCache();
  const TPoint centre{(state.Rect.Left + state.Rect.Right) / 2, (state.Rect.Top + state.Rect.Bottom) / 2};
  const TPoint glyphCorner{state.Rect.Left + (state.Rect.Width() - 12) / 2, state.Rect.Top + (state.Rect.Height() - 12) / 2};
  EXPECT_EQ(CacheColour(cache, centre), green);
  EXPECT_NE(CacheColour(cache, glyphCorner), RGB(255, 0, 255)) << "the key colour is left out";
  EXPECT_NE(CacheColour(cache, glyphCorner), green);
  EXPECT_EQ(provider_->HitTest(ScreenOf(centre)), kUserButtonCode + 1);

  ClickAt(ScreenOf(centre));
  EXPECT_EQ(events.down, 1);
  EXPECT_EQ(events.up, 1);
  EXPECT_EQ(events.sender, button);
  SaveScreenshot("skin_windows_titlebuttons_user_button");

  // Disabled, it answers nothing and fires nothing.
  button->SetEnabled(false);
  MoveTo(CaptionPoint());
  ClickAt(ScreenOf(centre));
  EXPECT_EQ(events.down, 1);
  EXPECT_EQ(events.up, 1);
}

TEST_F(TitleButtons, TheTitleIconFromAGlyphOrTheFormsIconAndItsClickOpensTheSystemMenu) {
  MakeForm();
  form_->SetCaption("");
  ShowSkinned();
  const TRect icon = provider_->IconRect();
  ASSERT_FALSE(icon.IsEmpty());
  ASSERT_GE(icon.Width(), 12);

  // Without an icon shown the title lies under the icon's place.
  provider_->SetShowAppIcon(false);
  provider_->RepaintNonClientNow();
  const COLORREF title = CacheColour(*provider_->CurrentCache(), icon.TopLeft());
  provider_->SetShowAppIcon(true);

  // A 24-bit glyph: opaque but for its key-coloured corners.
  const COLORREF red = RGB(220, 30, 30);
  provider_->TitleIcon()->SetGlyph(KeyedGlyph(12, red).get());
  provider_->RepaintNonClientNow();
  TBitmap* cache = provider_->CurrentCache();
  const TPoint middle{icon.Left + 6, icon.Top + 6};
  EXPECT_EQ(CacheColour(*cache, middle), red);
  EXPECT_EQ(CacheColour(*cache, icon.TopLeft()), title) << "the corner shows the title";

  // The form's own icon, drawn opaque.
  provider_->TitleIcon()->SetGlyph(std::make_unique<TBitmap>().get());
  const COLORREF blue = RGB(30, 60, 210);
  const int size = icon.Width();
  TBitmap colour(size, size, pf24bit);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Byte* pixel = colour.Dib().ScanLine(y) + 3 * x;
      pixel[0] = GetBValue(blue), pixel[1] = GetGValue(blue), pixel[2] = GetRValue(blue);
    }
  const std::vector<Byte> clear(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
  const HBITMAP mask = ::CreateBitmap(size, size, 1, 1, clear.data());  // every colour pixel shows
  ICONINFO info{TRUE, 0, 0, mask, static_cast<HBITMAP>(colour.Handle())};
  form_->Icon()->SetHandle(::CreateIconIndirect(&info));
  ::DeleteObject(mask);
  provider_->RepaintNonClientNow();
  cache = provider_->CurrentCache();
  EXPECT_EQ(CacheColour(*cache, {icon.Left + size / 2, icon.Top + size / 2}), blue);
  EXPECT_EQ(CacheAlpha(*cache, {icon.Left + size / 2, icon.Top + size / 2}), 255);
  SaveScreenshot("skin_windows_titlebuttons_title_icon");

  // A click on the icon opens the window's system menu (each menu shown closed by EndMenu from a
  // timer).
  static int shown = 0;
  shown = 0;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
    const HWND popup = ::FindWindowA("#32768", nullptr);
    if (!popup || !::IsWindowVisible(popup)) return;
    ++shown;
    ::EndMenu();
  });
  ClickAt(ScreenOf({icon.Left + size / 2, icon.Top + size / 2}));
  EXPECT_TRUE(PumpUntil([] { return shown > 0; }));
  // The menu closed and what its end set going handled (a command it chose comes posted).
  EXPECT_TRUE(PumpUntil([] {
    const HWND popup = ::FindWindowA("#32768", nullptr);
    return (!popup || !::IsWindowVisible(popup)) && PumpUntilIdle();
  })) << "the system menu stays open";
  ::KillTimer(nullptr, timer);
  EXPECT_TRUE(::IsWindowVisible(Window()));
}

// The pixels of one colour in a band of the cache, as the leftmost and rightmost column (-1 none).
std::pair<int, int> ColumnsOf(TBitmap& cache, const TRect& band, COLORREF colour) {
  std::pair<int, int> columns{-1, -1};
  for (int y = band.Top; y < band.Bottom; ++y)
    for (int x = band.Left; x < band.Right; ++x)
      if (CacheColour(cache, {x, y}) == colour) {
        if (columns.first < 0 || x < columns.first) columns.first = x;
        columns.second = std::max(columns.second, x);
      }
  return columns;
}

// The columns of a band of the cache whose pixels differ from a copy of it, or (with `colour`) are
// that colour: the leftmost and the rightmost, -1 for none.
std::pair<int, int> ColumnsOf(TBitmap& cache, const TRect& band, const TDib* before, COLORREF colour = CLR_INVALID) {
  std::pair<int, int> columns{-1, -1};
  cache.FreeContext();
  for (int y = band.Top; y < band.Bottom; ++y)
    for (int x = band.Left; x < band.Right; ++x) {
      const Byte* now = cache.Dib().ScanLine(y) + 4 * x;
      const bool hit = colour != CLR_INVALID ? RGB(now[2], now[1], now[0]) == colour
                                             : std::memcmp(now, before->ScanLine(y) + 4 * x, 3) != 0;
      if (!hit) continue;
      if (columns.first < 0) columns.first = x;
      columns.first = std::min(columns.first, x);
      columns.second = std::max(columns.second, x);
    }
  return columns;
}

// A 12 × 12 glyph of `colour` with the key colour in its corners and in a 4 × 4 block at its
// centre, in `format` (pfDevice: a device bitmap).
std::unique_ptr<TBitmap> CentreKeyedGlyph(COLORREF colour, TPixelFormat format) {
  auto glyph = KeyedGlyph(12, colour);
  TDib& dib = glyph->Dib();
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) {
      Byte* pixel = dib.ScanLine(y) + 3 * x;
      pixel[0] = 255, pixel[1] = 0, pixel[2] = 255;
    }
  glyph->SetPixelFormat(format);
  return glyph;
}

COLORREF GlyphPixel(TBitmap& glyph, int x, int y) {
  TDib pixels = ReadablePixels(glyph);
  pixels.SetPixelFormat(pf24bit);
  const Byte* pixel = pixels.ScanLine(y) + 3 * x;
  return RGB(pixel[2], pixel[1], pixel[0]);
}

TEST_F(TitleButtons, GlyphsOfEveryFormatShowOnTheTitleWithoutTheirKeyColour) {
  // The title icon is keyed by magenta alone, which the 8-bit conversion's palette does not hold;
  // a user button by its glyph's bottom-left pixel, whatever its colour.
  struct TCase {
    const char* what;
    TPixelFormat format;
    bool iconKeyed;
  } cases[] = {{"device bitmap", pfDevice, true}, {"8-bit", pf8bit, false}, {"24-bit", pf24bit, true}};
  const COLORREF green = RGB(0, 128, 0);
  MakeForm();
  form_->SetCaption("");
  TsTitleButton* button = provider_->TitleButtons()->Add();
  button->SetUseSkinData(false);
  ShowSkinned();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    MoveTo(CaptionPoint());
    const auto glyph = CentreKeyedGlyph(green, c.format);
    ASSERT_EQ(glyph->PixelFormat(), c.format);
    const COLORREF shown = GlyphPixel(*glyph, 2, 6);
    const COLORREF key = GlyphPixel(*glyph, 0, 11);
    provider_->TitleIcon()->SetGlyph(glyph.get());
    button->SetGlyph(glyph.get());
    provider_->RepaintNonClientNow();
    TBitmap& cache = *provider_->CurrentCache();

    const TRect icon = provider_->IconRect();
    EXPECT_EQ(CacheColour(cache, {icon.Left + 2, icon.Top + 6}), shown) << "the title icon";
    if (c.iconKeyed) {
      EXPECT_NE(CacheColour(cache, {icon.Left + 6, icon.Top + 6}), key) << "the title icon's key colour";
    }

    const TRect& rect = button->ButtonState().Rect;
    ASSERT_FALSE(rect.IsEmpty());
    const TPoint corner{rect.Left + (rect.Width() - 12) / 2, rect.Top + (rect.Height() - 12) / 2};
    EXPECT_EQ(CacheColour(cache, {corner.X + 2, corner.Y + 6}), shown) << "the user button";
    EXPECT_NE(CacheColour(cache, {corner.X + 6, corner.Y + 6}), key) << "the user button's key colour";

    // Hot, on the animated road: its picture shows the glyph without the key colour.
    pushes_.clear();
    MoveTo(ButtonCentre(button->ButtonState()));
    ASSERT_EQ(button->ButtonState().State, tbsHot);
    ASSERT_FALSE(pushes_.empty());
    EXPECT_NE(pushes_.back().centre, key) << "the hot picture's key colour";
    EXPECT_NE(pushes_.back().centre, CLR_INVALID);
  }
  SaveScreenshot("skin_windows_titlebuttons_glyph_formats");
}

// A 32-bit glyph of a user button on the animated road: the hot picture, shown by its own alpha,
// is opaque where the glyph is.
TEST_F(TitleButtons, A32BitUserGlyphIsOpaqueInTheHotPicture) {
  const COLORREF green = RGB(0, 128, 0);
  MakeForm();
  form_->SetCaption("");
  TsTitleButton* button = provider_->TitleButtons()->Add();
  button->SetUseSkinData(false);
  auto glyph = std::make_unique<TBitmap>(12, 12, pf32bit);
  for (int y = 0; y < 12; ++y) {
    Byte* row = glyph->Dib().ScanLine(y);
    for (int x = 0; x < 12; ++x) {
      const bool corner = (x < 2 || x >= 10) && (y < 2 || y >= 10);
      row[4 * x] = GetBValue(green), row[4 * x + 1] = GetGValue(green), row[4 * x + 2] = GetRValue(green);
      row[4 * x + 3] = corner ? 0 : 255;
    }
  }
  button->SetGlyph(glyph.get());
  ShowSkinned();
  MoveTo(CaptionPoint());
  pushes_.clear();
  MoveTo(ButtonCentre(button->ButtonState()));
  ASSERT_EQ(button->ButtonState().State, tbsHot);
  ASSERT_FALSE(pushes_.empty());
  EXPECT_EQ(pushes_.back().centre, green);
  EXPECT_EQ(pushes_.back().centreAlpha, 255);
}

TEST_F(TitleButtons, TheAddedTitleFollowsTheCaptionOrTakesItsPlace) {
  MakeForm();
  form_->SetCaption("");
  ShowSkinned();
  const COLORREF red = RGB(255, 0, 0);
  TFont font;
  font.SetColor(clRed);
  provider_->AddedTitle()->SetFont(&font);
  const TRect band{provider_->IconRect().Right, 0, provider_->ButtonMin.Rect.Left, provider_->TopFrameHeight()};
  provider_->CurrentCache()->FreeContext();
  const TDib empty = provider_->CurrentCache()->Dib();

  form_->SetCaption("Caption");
  provider_->RepaintNonClientNow();
  const auto caption = ColumnsOf(*provider_->CurrentCache(), band, &empty);
  ASSERT_GE(caption.first, 0) << "the caption is painted";
  EXPECT_EQ(ColumnsOf(*provider_->CurrentCache(), band, nullptr, red).first, -1) << "nothing added yet";

  provider_->AddedTitle()->SetText("Added");
  const auto added = ColumnsOf(*provider_->CurrentCache(), band, nullptr, red);
  ASSERT_GE(added.first, 0) << "the added title in its own colour";
  EXPECT_GT(added.first, caption.second) << "after the caption";
  {
    const TPixels shown = CaptureWindow(Window());
    int reds = 0;
    for (int y = band.Top; y < band.Bottom; ++y)
      for (int x = band.Left; x < band.Right; ++x) reds += shown.At(x, y) == red;
    EXPECT_GT(reds, 0) << "the window shows it";
  }
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("skin_windows_titlebuttons_added_title");

  provider_->AddedTitle()->SetShowMainCaption(false);
  const auto alone = ColumnsOf(*provider_->CurrentCache(), band, nullptr, red);
  ASSERT_GE(alone.first, 0);
  EXPECT_LT(alone.first, caption.second) << "in the caption's place";
}

// A click on the main form's minimise button by real input: through the manager's main-window hook
// the form's picture shrinks towards the taskbar frame by frame (the timer ticked by hand) while
// the application minimises underneath, and at the end the buttons are drawn normal again, the one
// the mouse pressed and one it made hot meanwhile, ready for the restore.
TEST_F(TitleButtons, AMinimiseClickShrinksThePictureAwayAndLeavesTheButtonNormal) {
  ASSERT_EQ(Application->MainForm(), nullptr);
  form_ = Application->CreateForm<TForm>();
  form_->SetBounds(180, 150, 360, 230);
  form_->SetCaption("title");
  provider_ = NewSkinProvider(form_);
  MakeManager(false);
  manager_->Effects().SetAllowGlowing(false);
  ShowSkinned();
  manager_->AnimEffects().Minimizing.Active = true;
  manager_->AnimEffects().Minimizing.Time = 200;
  TacTitleButtonState& minimise = provider_->ButtonMin;
  ASSERT_FALSE(minimise.Rect.IsEmpty());
  const TRect place = ScreenRect(Window());
  pushes_.clear();

  ClickAt(ButtonCentre(minimise));
  // The minimise command the release sends may still be on its way.
  EXPECT_TRUE(PumpUntil([&] { return provider_->AnimationTimer != nullptr; }));
  auto* timer = dynamic_cast<TacMinTimer*>(provider_->AnimationTimer.get());
  ASSERT_NE(timer, nullptr) << "the click started no minimise animation";
  EXPECT_TRUE(::IsIconic(Window())) << "the application minimised its main form";
  EXPECT_EQ(GetWindowsMinAnimation(), minAnimationBefore_);
  EXPECT_EQ(LayeredAlpha(Window()), 0);
  // The pointer passed over the close button while the picture shrank: it was made hot.
  TacTitleButtonState& close = provider_->ButtonClose;
  provider_->SetHotButton(close.Code, false);
  ASSERT_EQ(close.State, tbsHot);
  int ticks = 0;
  while (timer->Enabled() && ticks < 30 && Tick([&] { return timer->Enabled(); })) {
    if (++ticks == 6) SaveScreenshot("skin_windows_titlebuttons_minimise_click_mid");
  }
  EXPECT_EQ(ticks, 13);
  ASSERT_EQ(pushes_.size(), 12u);
  for (std::size_t i = 0; i < pushes_.size(); ++i) {
    EXPECT_EQ(pushes_[i].size.cx, place.Width());
    if (i > 0) {
      EXPECT_LT(pushes_[i].alpha, pushes_[i - 1].alpha);
    }
  }
  EXPECT_TRUE(::IsIconic(Window()));
  EXPECT_EQ(provider_->FormFlags & ffMinimizing, 0u);
  EXPECT_FALSE(Layered(Window()));
  EXPECT_EQ(provider_->ActiveButtonCode, 0);
  EXPECT_EQ(minimise.State, tbsNormal) << "still drawn hot or pressed";
  EXPECT_EQ(close.State, tbsNormal) << "the hot button is still drawn hot for the restore";
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("skin_windows_titlebuttons_minimised_by_click");
  {
    const TacSystemMinAnimationOff quiet;
    Application->Restore();
  }
  EXPECT_TRUE(PumpUntilIdle());
}

// The picture a minimise shrinks is the whole form: with extended borders the border window is
// given it first, the form's controls over the frame, not the frame alone.
TEST_F(TitleButtons, AMinimiseClickWithExtendedBordersShrinksThePictureOfTheFormWithItsControls) {
  ASSERT_EQ(Application->MainForm(), nullptr);
  form_ = Application->CreateForm<TForm>();
  form_->SetBounds(180, 150, 360, 230);
  form_->SetCaption("title");
  auto* panel = new TPanel(form_);
  panel->SetBounds(10, 10, 60, 40);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(0x0000FF);
  panel->SetParent(form_);
  provider_ = NewSkinProvider(form_);
  MakeManager(true);
  manager_->Effects().SetAllowGlowing(false);
  ShowSkinned(true);
  ASSERT_NE(BorderWindow(), nullptr);
  POINT client{0, 0};
  ::ClientToScreen(Window(), &client);
  const TRect border = ScreenRect(BorderWindow());
  const TPoint onPanel{client.x + 30 - border.Left, client.y + 20 - border.Top};
  const TRect window = ScreenRect(Window());
  ASSERT_EQ(CaptureWindow(Window()).At(client.x + 30 - window.Left, client.y + 20 - window.Top), RGB(255, 0, 0))
      << "the panel";
  COLORREF pushedWhileMinimizing = CLR_INVALID;
  SetBorderPushObserver([&](const TacBorderPush& push) {
    const bool inside = onPanel.X < push.Bitmap->Width() && onPanel.Y < push.Bitmap->Height();
    if (!(provider_->FormFlags & ffMinimizing) || !inside) return;
    ::GdiFlush();
    const Byte* pixel = push.Bitmap->ScanLine(onPanel.Y) + 4 * onPanel.X;
    pushedWhileMinimizing = RGB(pixel[2], pixel[1], pixel[0]);
  });
  manager_->AnimEffects().Minimizing.Active = true;

  ClickAt(ButtonCentre(provider_->ButtonMin));
  EXPECT_TRUE(PumpUntil([&] { return provider_->AnimationTimer != nullptr; }));
  SetBorderPushObserver(nullptr);
  auto* timer = dynamic_cast<TacMinTimer*>(provider_->AnimationTimer.get());
  ASSERT_NE(timer, nullptr) << "the click started no minimise animation";
  EXPECT_EQ(pushedWhileMinimizing, RGB(255, 0, 0)) << "the border window was not given the form with its controls";
  ASSERT_GT(timer->Snapshot().Width(), onPanel.X);
  EXPECT_EQ(CacheColour(timer->Snapshot(), onPanel), RGB(255, 0, 0)) << "the shrinking picture lacks the panel";
  int ticks = 0;
  while (timer->Enabled() && ticks < 30 && Tick([&] { return timer->Enabled(); })) ++ticks;
  EXPECT_TRUE(::IsIconic(Window()));
  {
    const TacSystemMinAnimationOff quiet;
    Application->Restore();
  }
  EXPECT_TRUE(PumpUntilIdle());
}

// The minimise and restore of a form with extended borders: the frames go to the border window.
TEST_F(TitleButtons, MinimiseAndRestoreWithExtendedBordersPlayOnTheBorderWindow) {
  MakeForm();
  MakeManager(true);
  manager_->Effects().SetAllowGlowing(false);
  ShowSkinned(true);
  const HWND border = BorderWindow();
  ASSERT_NE(border, nullptr);
  const TRect borderPlace = ScreenRect(border);
  const TRect formPlace = ScreenRect(Window());
  manager_->AnimEffects().Minimizing.Active = true;
  pushes_.clear();

  FormSkinnerSlots()->StartMinimizeAnimation(*provider_);
  {
    const TacSystemMinAnimationOff quiet;
    ::ShowWindow(Window(), SW_MINIMIZE);
  }
  auto* timer = dynamic_cast<TacMinTimer*>(provider_->AnimationTimer.get());
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->AnimWindow(), nullptr) << "no cover of its own";
  EXPECT_EQ(timer->AnimWindowHandle(), border);
  EXPECT_EQ(timer->Frames().StartBounds, borderPlace);
  EXPECT_TRUE(provider_->ExtBorderForm()->UpdateLocked());
  EXPECT_NE(::GetWindowLongPtrA(border, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(::GetWindowRgn(border, region), ERROR) << "no region while it shows frames";
  EXPECT_TRUE(Layered(Window()));
  EXPECT_EQ(LayeredAlpha(Window()), 0);

  const auto tickTimer = [&] { return Tick([&] { return timer->Enabled(); }); };
  int ticks = 0;
  while (timer->Enabled() && ticks < 30 && tickTimer()) ++ticks;
  EXPECT_EQ(ticks, 13);
  ASSERT_FALSE(pushes_.empty());
  for (const TPush& push : pushes_) {
    EXPECT_EQ(push.window, border);
    EXPECT_EQ(push.size.cx, borderPlace.Width());
    EXPECT_EQ(push.size.cy, borderPlace.Height());
  }
  // (A later paint of the iconic form, which Wine shows, may make a new one around it.)
  EXPECT_FALSE(::IsWindow(border)) << "the border window that showed the frames is freed at the end";
  EXPECT_FALSE(provider_->ExtBorderForm()->UpdateLocked());
  EXPECT_TRUE(::IsIconic(Window()));
  EXPECT_EQ(provider_->FormFlags & ffMinimizing, 0u);

  pushes_.clear();
  ASSERT_TRUE(FormSkinnerSlots()->StartRestoreAnimation(*provider_));
  const HWND again = provider_->ExtBorderForm()->Window();
  ASSERT_NE(again, nullptr) << "made again for the restore";
  EXPECT_EQ(timer->AnimWindowHandle(), again);
  EXPECT_NE(::GetWindowLongPtrA(again, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  {
    const TacSystemMinAnimationOff quiet;
    ::ShowWindow(Window(), SW_RESTORE);
  }
  ticks = 0;
  while (timer->Enabled() && ticks < 30 && tickTimer()) ++ticks;
  EXPECT_EQ(ticks, 13);
  ASSERT_FALSE(pushes_.empty());
  EXPECT_EQ(pushes_.back().alpha, 255);
  EXPECT_EQ(pushes_.back().place, borderPlace.TopLeft());
  // The border window handed back (a new, ordinary one for the topmost one that showed the
  // frames): around the form, next to it in the z-order, with its region, unlocked.
  EXPECT_FALSE(::IsIconic(Window()));
  EXPECT_EQ(ScreenRect(Window()), formPlace);
  const HWND handedBack = provider_->ExtBorderForm()->Window();
  ASSERT_NE(handedBack, nullptr);
  EXPECT_EQ(ScreenRect(handedBack), borderPlace);
  EXPECT_TRUE(::IsWindowVisible(handedBack));
  EXPECT_EQ(::GetWindowLongPtrA(handedBack, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(::GetWindow(handedBack, GW_HWNDNEXT), Window()) << "next to the form (an owned window stays above it)";
  EXPECT_NE(::GetWindowRgn(handedBack, region), ERROR);
  ::DeleteObject(region);
  EXPECT_FALSE(provider_->ExtBorderForm()->UpdateLocked());
  EXPECT_FALSE(Layered(Window()));
  EXPECT_EQ(provider_->FormFlags, 0u);
  // The screen shows the frame again: a point of the title is the cache's pixel there.
  const TPoint inTitle{borderPlace.Width() / 2, provider_->ShadowMargins().Top + 6};
  EXPECT_TRUE(PumpUntil([&] {
    return ScreenPixel({borderPlace.Left + inTitle.X, borderPlace.Top + inTitle.Y}) ==
           CacheColour(*provider_->CurrentCache(), inTitle);
  })) << "the screen does not show the frame again";
  EXPECT_EQ(ScreenPixel({borderPlace.Left + inTitle.X, borderPlace.Top + inTitle.Y}),
            CacheColour(*provider_->CurrentCache(), inTitle));
  SaveScreenshot("skin_windows_titlebuttons_restored_with_borders");
}

}  // namespace title_button_animation_test
}  // namespace tervane::test
