#pragma once
// Owners of the GDI handles painters use, so every handle is given back on every path, exceptions
// included: GDI objects (pens, brushes, fonts, bitmaps, palettes), regions, memory DCs, window and
// screen DCs, a DC's saved state, and an object selected into a DC for a while.
//
// Each owner is move-only and lets its handle go in its destructor; the ones that make a handle
// raise EOutOfResources when the system gives none.

#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/core/Geometry.h"
#include "platform/core/Win32.h"

namespace tervane {

// `handle`, or EOutOfResources "Cannot create <what>" when the system gave none.
template <class Handle>
Handle CheckedGdiHandle(Handle handle, const char* what) {
  if (!handle) throw EOutOfResources(AnsiString("Cannot create ") + what);
  return handle;
}

// A GDI object deleted with DeleteObject. It must not be selected into a DC by then: select it
// through a TSelectedObject that ends first.
template <class Handle>
class TGdiObject {
 public:
  TGdiObject() = default;
  explicit TGdiObject(Handle handle) : handle_(handle) {}
  TGdiObject(TGdiObject&& other) noexcept : handle_(other.Release()) {}
  TGdiObject& operator=(TGdiObject&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~TGdiObject() { Reset(); }

  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Gives the handle up (to the system, for SetWindowRgn; to another owner).
  Handle Release() { return std::exchange(handle_, nullptr); }
  void Reset(Handle handle = nullptr) {
    if (handle_ && handle_ != handle) ::DeleteObject(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

using TOwnedBitmap = TGdiObject<HBITMAP>;
using TOwnedBrush = TGdiObject<HBRUSH>;
using TOwnedPen = TGdiObject<HPEN>;
using TOwnedFont = TGdiObject<HFONT>;
using TOwnedPalette = TGdiObject<HPALETTE>;

// A region. SetWindowRgn takes the region over: hand it Release().
class TRegion : public TGdiObject<HRGN> {
 public:
  TRegion() = default;
  explicit TRegion(HRGN region) : TGdiObject(region) {}
  // A rectangular region.
  explicit TRegion(const TRect& rect);
  // A rectangle with corners rounded by ellipses of width by height.
  static TRegion RoundRect(const TRect& rect, Integer width, Integer height);

  // Combines this region with `other` by `mode` (RGN_AND, RGN_OR, RGN_DIFF, RGN_XOR).
  void Combine(const TRegion& other, int mode);
};

// A memory DC like `like` (the screen's when null), deleted at the end; objects selected into it
// must be put back first (TSelectedObject).
class TMemoryDC {
 public:
  explicit TMemoryDC(HDC like = nullptr);
  TMemoryDC(const TMemoryDC&) = delete;
  TMemoryDC& operator=(const TMemoryDC&) = delete;
  ~TMemoryDC() { ::DeleteDC(dc_); }
  HDC Handle() const { return dc_; }

 private:
  HDC dc_;
};

// A DC lent by the system for a window (GetDC, GetWindowDC), given back with ReleaseDC at the end.
class TReleasedDC {
 public:
  TReleasedDC(const TReleasedDC&) = delete;
  TReleasedDC& operator=(const TReleasedDC&) = delete;
  ~TReleasedDC() { ::ReleaseDC(window_, dc_); }
  HDC Handle() const { return dc_; }

 protected:
  // Raises EOutOfResources for a null `dc`.
  TReleasedDC(HWND window, HDC dc);

 private:
  HWND window_;
  HDC dc_;
};

// The DC of a window's client area (GetDC; the screen's for a null window).
class TClientDC : public TReleasedDC {
 public:
  explicit TClientDC(HWND window) : TReleasedDC(window, ::GetDC(window)) {}
};

// The screen's DC.
class TScreenDC : public TClientDC {
 public:
  TScreenDC() : TClientDC(nullptr) {}
};

// The DC of a whole window, frame included (GetWindowDC).
class TWindowDC : public TReleasedDC {
 public:
  explicit TWindowDC(HWND window) : TReleasedDC(window, ::GetWindowDC(window)) {}
};

// A DC's right-to-left layout (the system mirrors what a window laid out right to left is given,
// pictures included) switched off while this lives, and put back after: for a painter that places
// and mirrors the parts itself.
class TUnmirroredLayout {
 public:
  explicit TUnmirroredLayout(HDC dc) : dc_(dc), layout_(::GetLayout(dc)) {
    if (WasMirrored()) ::SetLayout(dc_, layout_ & ~static_cast<DWORD>(LAYOUT_RTL));
  }
  TUnmirroredLayout(const TUnmirroredLayout&) = delete;
  TUnmirroredLayout& operator=(const TUnmirroredLayout&) = delete;
  ~TUnmirroredLayout() {
    if (WasMirrored()) ::SetLayout(dc_, layout_);
  }
  bool WasMirrored() const { return layout_ != GDI_ERROR && (layout_ & LAYOUT_RTL) != 0; }

 private:
  HDC dc_;
  DWORD layout_;
};

// The DC of a window's WM_PAINT: BeginPaint now, EndPaint at the end.
class TPaintDC {
 public:
  explicit TPaintDC(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
  TPaintDC(const TPaintDC&) = delete;
  TPaintDC& operator=(const TPaintDC&) = delete;
  ~TPaintDC() { ::EndPaint(window_, &paint_); }
  HDC Handle() const { return dc_; }
  const PAINTSTRUCT& Paint() const { return paint_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// Saves a DC's state (origins, clipping, selected objects, modes) and restores it at the end.
class TSavedDC {
 public:
  explicit TSavedDC(HDC dc) : dc_(dc), saved_(::SaveDC(dc)) {}
  TSavedDC(const TSavedDC&) = delete;
  TSavedDC& operator=(const TSavedDC&) = delete;
  ~TSavedDC() {
    if (saved_) ::RestoreDC(dc_, saved_);
  }

 private:
  HDC dc_;
  int saved_;
};

// Selects an object into a DC and selects the previous one back at the end.
class TSelectedObject {
 public:
  TSelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(::SelectObject(dc, object)) {}
  TSelectedObject(const TSelectedObject&) = delete;
  TSelectedObject& operator=(const TSelectedObject&) = delete;
  ~TSelectedObject() {
    if (old_ && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
  }
  // False when the DC refused the object (a bitmap selected elsewhere, for one).
  bool Selected() const { return old_ && old_ != HGDI_ERROR; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A bitmap selected into a memory DC of its own, for copies from and to it.
class TBitmapDC {
 public:
  explicit TBitmapDC(HBITMAP bitmap) : selected_(dc_.Handle(), bitmap) {}
  HDC Handle() const { return dc_.Handle(); }

 private:
  TMemoryDC dc_;
  TSelectedObject selected_;
};

// Moves a DC's drawing origin by (dx, dy): what is drawn at (0, 0) afterwards lands where (dx, dy)
// was (through the window origin, so the viewport origin stays the caller's).
void MoveWindowOrg(HDC dc, Integer dx, Integer dy);

}  // namespace tervane
