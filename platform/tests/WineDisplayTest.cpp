// The ground the window code stands on: under Wine on the test display the ANSI code page is 949,
// real windows are created, and Hangul given as code page 949 bytes is drawn as Hangul.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Win32.h"

namespace {

// "가나다 판매점" in code page 949.
const char kShopName[] = "\xB0\xA1\xB3\xAA\xB4\xD9 \xC6\xC7\xB8\xC5\xC1\xA1";
// "굴림체"
const char kFixedFont[] = "\xB1\xBC\xB8\xB2\xC3\xBC";

struct WindowDeleter {
  void operator()(HWND window) const { ::DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

struct FontDeleter {
  void operator()(HFONT font) const { ::DeleteObject(font); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

FontHandle CreateHangulFont() {
  return FontHandle(::CreateFontA(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, HANGEUL_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH, kFixedFont));
}

LRESULT CALLBACK PaintingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    FontHandle font = CreateHangulFont();
    HGDIOBJ old = ::SelectObject(dc, font.get());
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOutA(dc, 10, 10, kShopName, static_cast<int>(sizeof kShopName - 1));
    ::SelectObject(dc, old);
    ::EndPaint(window, &paint);
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

// Handles this thread's messages until none is left, paints included: a window left to paint
// makes the next WM_PAINT, and painting it leaves it valid.
void PumpMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

// The pixels of a rectangle of the window as it is on screen (frame included), 32 bits each.
std::vector<DWORD> CaptureWindow(HWND window, int width, int height) {
  HDC windowDc = ::GetWindowDC(window);
  HDC memoryDc = ::CreateCompatibleDC(windowDc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memoryDc, bitmap);
  ::BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
  ::GdiFlush();
  std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + width * height);
  ::SelectObject(memoryDc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memoryDc);
  ::ReleaseDC(window, windowDc);
  return pixels;
}

TEST(WineDisplay, AnsiCodePageIsKorean) {
  EXPECT_EQ(::GetACP(), 949u);
  EXPECT_TRUE(::IsDBCSLeadByte(0xB0));
}

TEST(WineDisplay, HangulTextIsDrawnInARealWindow) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = PaintingWindowProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.lpszClassName = "TervaneDisplayTest";
  ASSERT_NE(::RegisterClassExA(&windowClass), 0);

  WindowHandle form(::CreateWindowExA(WS_EX_TOPMOST, "TervaneDisplayTest", kShopName,
                                      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 100, 100, 360, 200, nullptr, nullptr,
                                      instance, nullptr));
  ASSERT_TRUE(form);
  HWND edit = ::CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", kShopName, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10,
                                60, 200, 24, form.get(), nullptr, instance, nullptr);
  ASSERT_NE(edit, nullptr);
  ::ShowWindow(form.get(), SW_SHOWNORMAL);
  ::UpdateWindow(form.get());
  PumpMessages();

  // Text given as 949 bytes comes back as the same bytes.
  char text[64] = {};
  ::GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, kShopName);
  ::GetWindowTextA(form.get(), text, sizeof text);
  EXPECT_STREQ(text, kShopName);

  // Hangul syllables are drawn full width: three of them are as wide as six single-byte characters.
  HDC dc = ::GetDC(form.get());
  FontHandle font = CreateHangulFont();
  HGDIOBJ old = ::SelectObject(dc, font.get());
  SIZE hangul{}, latin{};
  ::GetTextExtentPoint32A(dc, kShopName, 6, &hangul);
  ::GetTextExtentPoint32A(dc, "ABCDEF", 6, &latin);
  ::SelectObject(dc, old);
  ::ReleaseDC(form.get(), dc);
  EXPECT_GT(hangul.cx, 0);
  EXPECT_NEAR(hangul.cx, latin.cx, latin.cx / 6 + 1) << "Hangul is not drawn as double-width glyphs";

  // The painted text is on screen: dark pixels inside the client area where it was drawn.
  RECT windowRect, clientRect;
  ::GetWindowRect(form.get(), &windowRect);
  ::GetClientRect(form.get(), &clientRect);
  POINT clientOrigin{0, 0};
  ::ClientToScreen(form.get(), &clientOrigin);
  int width = windowRect.right - windowRect.left;
  int height = windowRect.bottom - windowRect.top;
  std::vector<DWORD> pixels = CaptureWindow(form.get(), width, height);
  int originX = clientOrigin.x - windowRect.left;
  int originY = clientOrigin.y - windowRect.top;
  int dark = 0;
  for (int y = originY + 10; y < originY + 30 && y < height; ++y)
    for (int x = originX + 10; x < originX + 10 + hangul.cx && x < width; ++x)
      if ((pixels[y * width + x] & 0xFFFFFF) == 0) ++dark;
  EXPECT_GT(dark, 40) << "no text pixels where the Hangul text was drawn";
  // The frame drawn by Wine itself is there too: the top-left pixel is not the white client.
  EXPECT_NE(pixels[0] & 0xFFFFFF, 0xFFFFFFu);

  form.reset();
  ::UnregisterClassA("TervaneDisplayTest", instance);
}

}  // namespace
