/*
 * Makes regions, memory DCs and lent window DCs, and checks each new handle before an owner holds
 * it, so a failed creation raises EOutOfResources.
 */
#include "platform/ui/graphics/GdiHandles.h"

namespace tervane {

TRegion::TRegion(const TRect& rect)
    : TGdiObject(CheckedGdiHandle(::CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom), "a region")) {}

TRegion TRegion::RoundRect(const TRect& rect, Integer width, Integer height) {
  return TRegion(CheckedGdiHandle(
      ::CreateRoundRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom, width, height), "a region"));
}

void TRegion::Combine(const TRegion& other, int mode) {
  if (::CombineRgn(Get(), Get(), other.Get(), mode) == ERROR) throw EOutOfResources("Cannot combine regions");
}

TMemoryDC::TMemoryDC(HDC like) : dc_(CheckedGdiHandle(::CreateCompatibleDC(like), "a device context")) {}

TReleasedDC::TReleasedDC(HWND window, HDC dc) : window_(window), dc_(CheckedGdiHandle(dc, "a device context")) {}

// Subtracting moves the drawing the positive way: from a window origin of 0, dx = 10 sets it to
// -10, and logical x 0 then lands 10 units further right.
void MoveWindowOrg(HDC dc, Integer dx, Integer dy) {
  POINT origin{};
  ::GetWindowOrgEx(dc, &origin);
  ::SetWindowOrgEx(dc, origin.x - dx, origin.y - dy, nullptr);
}

}  // namespace tervane
