/*
 * Asks a window or control what lies behind an element and falls back when no answer comes. Both
 * entry points send the query through Ask and return true once the receiver has set Kind.
 * Otherwise they have the parent paint itself into the asker's context, or put a fallback colour
 * into the same query. The receiver writes its answer through the query's address, so Kind is read
 * only after the send returns.
 */
#include "skin/engine/messaging/BackgroundQueries.h"

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/ui/DcPainting.h"

namespace tervane {
namespace {

// Sends the question; answers PaintThrough as the caller set it.
bool Ask(TsBackgroundQuery& query, bool fill, const auto& send) {
  // Read before the field is reused: the receiver finds `fill` in its place. The field is not put
  // back, so a query used again needs PaintThrough set again.
  const bool paintFallback = query.PaintThrough != 0;
  query.Kind = bqNoAnswer;
  query.PaintThrough = fill ? 1 : 0;
  send(reinterpret_cast<NativeInt>(&query));
  return paintFallback;
}

// Paints the unanswering parent into the asker's context: the parent's client point (X, Y) + R's
// top-left lands on R's top-left, and nothing outside R is touched.
void PaintParentInto(const TsBackgroundQuery& query, const auto& deliver) {
  HDC dc = static_cast<HDC>(query.DC);
  if (dc == nullptr) return;
  // With X 10, Y 20 and R (0, 0, 50, 30) the origin moves by (-10, -20) and the clip is (10, 20,
  // 60, 50) in parent coordinates, which is R on the context. The clip is given in moved
  // coordinates, so the offset comes first.
  const TSavedDC saved(dc);
  ::OffsetViewportOrgEx(dc, -query.X, -query.Y, nullptr);
  ::IntersectClipRect(dc, query.R.Left + query.X, query.R.Top + query.Y, query.R.Right + query.X,
                      query.R.Bottom + query.Y);
  deliver(WM_ERASEBKGND, reinterpret_cast<NativeUInt>(dc));
  deliver(WM_PAINT, reinterpret_cast<NativeUInt>(dc));
}

}  // namespace

bool QueryWindowBackground(TsBackgroundQuery& query, HWND window, bool fill) {
  const bool paintFallback =
      Ask(query, fill, [&](NativeInt lParam) { SendSkinCommand(window, scQueryBackground, lParam); });
  if (query.Kind != bqNoAnswer) return true;
  if (paintFallback) {
    PaintParentInto(query, [&](UINT msg, NativeUInt dc) {
      ::SendMessageA(window, msg, static_cast<WPARAM>(dc), 0);
    });
    return false;
  }
  TacSkinTables* tables = DefaultSkinTables();
  query.Color = tables != nullptr ? GlobalColor(tables) : clBtnFace;
  query.Kind = bqColour;
  return false;
}

bool QueryControlBackground(TsBackgroundQuery& query, TControl* control, bool fill) {
  if (control == nullptr) return false;
  auto* windowed = dynamic_cast<TWinControl*>(control);
  const bool hasWindow = windowed != nullptr && windowed->HandleAllocated();
  const bool paintFallback = Ask(query, fill, [&](NativeInt lParam) {
    if (hasWindow)
      SendSkinCommand(windowed->Handle(), scQueryBackground, lParam);
    else
      PerformSkinCommand(control, scQueryBackground, lParam);
  });
  if (query.Kind != bqNoAnswer) return true;
  if (paintFallback) {
    PaintParentInto(query, [&](UINT msg, NativeUInt dc) { control->Perform(msg, dc, 0); });
    return false;
  }
  query.Kind = bqColour;
  const auto answer = static_cast<TColor>(PerformSkinCommand(control, scQueryBackgroundColour, 0));
  query.Color = answer != 0 ? answer : ColorToRGB(control->Color());
  // PaintThrough holds `fill` here unless the receiver changed it, no longer the caller's flag.
  if (query.PaintThrough != 0 && query.Bmp != nullptr && query.DC != nullptr)
    FillRectSolid(static_cast<HDC>(query.DC), query.R, query.Color);
  return false;
}

}  // namespace tervane
