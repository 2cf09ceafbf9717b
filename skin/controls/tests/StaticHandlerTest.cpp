// The static, link, icon and edge handlers under Wine, on a parent that answers the background
// question with the "PANEL" colour of skins/test-flat: text written over that background where the
// static's alignment puts it, a window's own font never taken by the handler, a link's text
// without its tags in an underlined message font whose handles are freed, and a link answering a
// real click; an icon at its own size, a bitmap cut at the window's size and left to the control;
// a sunken-edge static framed by the "EDIT" section around its own inside. Screenshots go to
// artifacts/.

#include <gtest/gtest.h>

#include "platform/core/Win32Extras.h"
#include "skin/controls/statics/EdgeHandler.h"
#include "skin/controls/statics/StaticHandlers.h"
#include "skin/controls/tests/SkinnedParentFixture.h"

namespace tervane::test {
namespace static_handler_test {

COLORREF Panel() { return FlatSection(kFlatPanel); }

class StaticHandlerTest : public SkinnedParentFixture {
 protected:
  template <class Handler>
  TacHandlerPtr<Handler> Hook(HWND window, const char* section) {
    return TacMainWnd::Create<Handler>(window, nullptr, nullptr, section, true);
  }
};

TEST_F(StaticHandlerTest, TextIsWrittenOverTheParentsBackgroundWhereTheAlignmentPutsIt) {
  enum class Place { Left, Centre, Right };
  struct Case {
    const char* name;
    DWORD style, exStyle;
    Place place;
  };
  const Case cases[] = {
      {"left", SS_LEFT, 0, Place::Left},
      {"centre", SS_CENTER, 0, Place::Centre},
      {"right", SS_RIGHT, 0, Place::Right},
      {"ex-right", SS_LEFT, WS_EX_RIGHT, Place::Right},
      {"no-wrap", SS_LEFTNOWORDWRAP, 0, Place::Left},
  };
  // The section's FONTCOLOR, in the solid middle of the strokes (their edges are smoothed).
  const COLORREF ink = FlatSection(kFlatCheckBox, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = Child("static", "Skin", c.style, c.exStyle, TRect{20, 20, 220, 50});
    auto handler = Hook<TacStaticWnd>(window, "CHECKBOX");
    const TPixels pixels = Shot(window, std::string("static-") + c.name);
    EXPECT_EQ(pixels.At(pixels.Width - 1, pixels.Height - 1), Panel());
    EXPECT_GE(CountColour(pixels, ink), 4);
    const TRect box = InkBox(pixels, Panel());
    ASSERT_GT(box.Width(), 10);
    const Integer before = box.Left, after = pixels.Width - box.Right;
    switch (c.place) {
      case Place::Left: EXPECT_LE(before, 2); break;
      case Place::Right: EXPECT_LE(after, 2); break;
      case Place::Centre: EXPECT_LE(std::abs(before - after), 2) << before << " " << after; break;
    }
    handler.reset();
    ::DestroyWindow(window);
  }
}

// Two parties around the handler counting the paints: one above it (what reaches the window) and
// one below it (what reaches the control's own painting).
struct TPaintCount {
  WNDPROC previous = nullptr;
  int paints = 0;
};
TPaintCount paintsAbove, paintsBelow;
LRESULT CountPaints(TPaintCount& count, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) ++count.paints;
  return ::CallWindowProcA(count.previous, window, msg, wParam, lParam);
}
LRESULT CALLBACK AboveProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CountPaints(paintsAbove, window, msg, wParam, lParam);
}
LRESULT CALLBACK BelowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CountPaints(paintsBelow, window, msg, wParam, lParam);
}
WNDPROC Subclass(HWND window, WNDPROC procedure) {
  return reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

TEST_F(StaticHandlerTest, EmptyTextShowsTheBackgroundAndNewTextIsPaintedByTheHandlerAlone) {
  HWND window = Child("static", "", SS_LEFT, 0, TRect{20, 20, 220, 50});
  paintsBelow.previous = Subclass(window, &BelowProcedure);
  auto handler = Hook<TacStaticWnd>(window, "CHECKBOX");
  paintsAbove.previous = Subclass(window, &AboveProcedure);
  const TPixels empty = Shot(window, "static-empty");
  EXPECT_EQ(CountColour(empty, Panel()), empty.Width * empty.Height);

  PumpUntilIdle();
  paintsAbove.paints = paintsBelow.paints = 0;
  ::SetWindowTextA(window, "Changed");
  EXPECT_EQ(handler->WindowText, "Changed");
  const TPixels changed = Look(window);
  EXPECT_GT(InkBox(changed, Panel()).Width(), 10);
  // Repainted by the handler (the system may merge or split the paints): the control's own
  // painting never runs.
  EXPECT_GE(paintsAbove.paints, 1);
  EXPECT_EQ(paintsBelow.paints, 0);
  Subclass(window, paintsAbove.previous);
  handler.reset();
  Subclass(window, paintsBelow.previous);
}

TEST_F(StaticHandlerTest, StaticsWithATabStopOrAStaticEdgeKeepTheirOwnLook) {
  for (const auto& [style, exStyle] : {std::pair<DWORD, DWORD>{WS_TABSTOP, 0}, {0, WS_EX_STATICEDGE}}) {
    HWND window = Child("static", "Own", SS_LEFT | style, exStyle, TRect{20, 20, 220, 50});
    auto handler = Hook<TacStaticWnd>(window, "CHECKBOX");
    const TPixels pixels = Shot(window, "static-own-look");
    EXPECT_EQ(CountColour(pixels, Panel()), 0);
    handler.reset();
    ::DestroyWindow(window);
  }
}

TEST_F(StaticHandlerTest, TheWindowsFontStaysTheControlsAndIsUsed) {
  HFONT font = ::CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  ASSERT_NE(font, nullptr);
  HWND window = Child("static", "Skin", SS_LEFT, 0, TRect{20, 20, 220, 60});
  ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  auto handler = Hook<TacStaticWnd>(window, "CHECKBOX");
  const TPixels big = Shot(window, "static-font");
  for (int i = 0; i < 3; ++i) Shot(window, "static-font");
  EXPECT_NE(handler->SkinData()->CacheBitmap->Canvas()->Font()->Handle(), font);
  handler.reset();
  EXPECT_EQ(::GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0)), font);
  // Written in the 20-pixel font, not the system one.
  EXPECT_GE(InkBox(big, Panel()).Height(), 13);
  ::DestroyWindow(window);
  ::DeleteObject(font);
}

TEST_F(StaticHandlerTest, ALinkShowsItsTextWithoutTagsUnderlinedAndAnswersARealClick) {
  HWND window = Child("SysLink", "<a>Open</a> now", 0, 0, TRect{20, 20, 220, 44});
  auto handler = Hook<TacLinkWnd>(window, "CHECKBOX");
  const TPixels pixels = Shot(window, "link");
  const TRect box = InkBox(pixels, Panel());

  // The ink is as wide as "Open now" in the message font (the tags are not written).
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0));
  metrics.lfMessageFont.lfUnderline = TRUE;
  HFONT messageFont = ::CreateFontIndirectW(&metrics.lfMessageFont);
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(screen, messageFont);
  RECT measured{0, 0, 1000, 100};
  ::DrawTextA(screen, "Open now", -1, &measured, DT_CALCRECT | DT_SINGLELINE);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(messageFont);
  EXPECT_NEAR(box.Width(), measured.right, 3);
  EXPECT_LE(box.Left, 2);
  // The underline: one row of ink nearly as wide as the text.
  int widest = 0;
  for (Integer y = box.Top; y < box.Bottom; ++y)
    widest = std::max(widest, CountColour(pixels, pixels.At(box.Left, y), TRect{box.Left, y, box.Right, y + 1}));
  EXPECT_GE(widest, box.Width() - 4);

  // Each paint makes a font; the one before is gone, and the last goes with the handler.
  HFONT first = handler->SkinData()->CacheBitmap->Canvas()->Font()->Handle();
  Shot(window, "link");
  HFONT second = handler->SkinData()->CacheBitmap->Canvas()->Font()->Handle();
  EXPECT_NE(first, second);
  EXPECT_EQ(::GetObjectType(first), 0u);
  EXPECT_EQ(::GetObjectType(second), static_cast<DWORD>(OBJ_FONT));

  ClickAt(ScreenPointOfWindow(window, TPoint{6, box.Top + box.Height() / 2}));
  EXPECT_TRUE(PumpUntil([&] {
    return std::count(log_.notifications.begin(), log_.notifications.end(), static_cast<UINT>(NM_CLICK)) == 1;
  }));
  handler.reset();
  EXPECT_EQ(::GetObjectType(second), 0u);
}

// A 16 x 16 icon of one colour.
HICON SolidIcon(COLORREF colour) {
  HDC screen = ::GetDC(nullptr);
  HBITMAP image = ::CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ previous = ::SelectObject(dc, image);
  HBRUSH brush = ::CreateSolidBrush(colour);
  RECT all{0, 0, 16, 16};
  ::FillRect(dc, &all, brush);
  ::DeleteObject(brush);
  ::SelectObject(dc, previous);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  const std::vector<BYTE> maskBits(16 * 2, 0);  // every pixel shows the image
  HBITMAP mask = ::CreateBitmap(16, 16, 1, 1, maskBits.data());
  ICONINFO info{TRUE, 0, 0, mask, image};
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(mask);
  ::DeleteObject(image);
  return icon;
}

HBITMAP SolidBitmap(Integer width, Integer height, COLORREF colour) {
  HDC screen = ::GetDC(nullptr);
  HBITMAP image = ::CreateCompatibleBitmap(screen, width, height);
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ previous = ::SelectObject(dc, image);
  HBRUSH brush = ::CreateSolidBrush(colour);
  RECT all{0, 0, width, height};
  ::FillRect(dc, &all, brush);
  ::DeleteObject(brush);
  ::SelectObject(dc, previous);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  return image;
}

TEST_F(StaticHandlerTest, AnIconIsDrawnAtItsOwnSizeAtTheTopLeft) {
  const COLORREF colour = RGB(20, 200, 40);
  HICON icon = SolidIcon(colour);
  HWND window = Child("static", "", SS_ICON, 0, TRect{20, 20, 60, 60});
  ::SendMessageA(window, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  ::SetWindowPos(window, nullptr, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER);
  auto handler = Hook<TacIconWnd>(window, "CHECKBOX");
  EXPECT_FALSE(handler->IsBitmap());
  const TPixels pixels = Shot(window, "static-icon");
  EXPECT_EQ(pixels.At(2, 2), colour);
  EXPECT_EQ(pixels.At(15, 15), colour);
  EXPECT_EQ(pixels.At(20, 20), Panel());
  EXPECT_EQ(pixels.At(39, 5), Panel());
  handler.reset();
  ::DestroyWindow(window);
  ::DestroyIcon(icon);
}

TEST_F(StaticHandlerTest, ABitmapIsCutAtTheWindowAndStaysTheControls) {
  const COLORREF colour = RGB(200, 30, 90);
  HBITMAP image = SolidBitmap(60, 10, colour);
  HWND window = Child("static", "", SS_BITMAP, 0, TRect{20, 20, 60, 60});
  ::SendMessageA(window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
  // The control takes the bitmap's size; the handler is shown a window narrower and taller.
  ::SetWindowPos(window, nullptr, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER);
  auto handler = Hook<TacIconWnd>(window, "CHECKBOX");
  EXPECT_TRUE(handler->IsBitmap());
  const TPixels pixels = Shot(window, "static-bitmap");
  EXPECT_EQ(pixels.At(0, 0), colour);
  EXPECT_EQ(pixels.At(39, 9), colour);
  EXPECT_EQ(pixels.At(5, 10), Panel());
  EXPECT_EQ(pixels.At(39, 39), Panel());

  handler.reset();
  EXPECT_EQ(::GetObjectType(image), static_cast<DWORD>(OBJ_BITMAP));
  EXPECT_EQ(reinterpret_cast<HBITMAP>(::SendMessageA(window, STM_GETIMAGE, IMAGE_BITMAP, 0)), image);
  // The control paints with it again itself (the handler's DC let go of it).
  const TPixels own = Shot(window, "static-bitmap-own");
  EXPECT_EQ(own.At(2, 2), colour);
  ::DestroyWindow(window);
  ::DeleteObject(image);
}

TEST_F(StaticHandlerTest, ASunkenEdgeGetsTheEditFrameAroundItsOwnInside) {
  HWND window = Child("static", "Edge", SS_LEFT, WS_EX_STATICEDGE, TRect{20, 20, 140, 60});
  auto handler = Hook<TacEdgeWnd>(window, "EDIT");
  const TPixels pixels = Shot(window, "static-edge");
  const COLORREF edit = FlatSection(kFlatEdit);
  const Integer w = pixels.Width, h = pixels.Height;
  for (const TPoint p : {TPoint{0, h / 2}, TPoint{1, h / 2}, TPoint{w - 1, h / 2}, TPoint{w - 2, h / 2},
                         TPoint{w / 2, 0}, TPoint{w / 2, 1}, TPoint{w / 2, h - 1}, TPoint{w / 2, h - 2}})
    EXPECT_EQ(pixels.At(p.X, p.Y), edit) << p.X << "," << p.Y;
  // The corners of the mask show what lies behind; the inside is the control's own.
  EXPECT_EQ(pixels.At(0, 0), Panel());
  EXPECT_EQ(CountColour(pixels, edit, TRect{2, 2, w - 2, h - 2}), 0);
  EXPECT_GT(CountPixelsUnlike(pixels, TRect{2, 2, w - 2, h - 2}, pixels.At(w - 4, h / 2)), 10);  // its own text
}

}  // namespace static_handler_test
}  // namespace tervane::test
