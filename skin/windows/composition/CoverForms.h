#pragma once
// Layered pictures and cover windows: the push of a 32-bit picture with per-pixel alpha onto a
// layered window, and a frozen screenshot of a window laid over it while it is drawn again.

#include <memory>

#include "platform/core/Geometry.h"
#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/ui/OwnedForms.h"

namespace tervane {

// The Tag of windows no skinning code touches (cover and overlay forms).
inline constexpr NativeInt kUnskinnedTag = -98;

using TacOwnedForm = std::unique_ptr<TForm, TacFormDeleter>;

// `UpdateLayeredBitmap`: gives the window WS_EX_LAYERED when it lacks it and pushes `bitmap` (32-bit,
// premultiplied; null: a fully transparent one of the window's size) with constant alpha `alpha`,
// at `position` on the screen (null: where the window is). False when the system refused it or has
// no layered windows.
bool UpdateLayeredBitmap(HWND window, TBitmap* bitmap, Byte alpha, const TPoint* position);

// Gives the window WS_EX_LAYERED when it lacks it and the constant alpha `alpha` (no colour key).
void SetLayeredAlpha(HWND window, Byte alpha);
// Takes WS_EX_LAYERED off the window when it has it.
void RemoveLayeredStyle(HWND window);

// A blank, borderless, non-activating tool form (Tag -98) that nothing skins: the overlay on which
// an animation shows its frames; the caller owns it.
TacOwnedForm NewOverlayForm();

// Where an overlay goes in z-order over `window`: topmost over a topmost window, else right above it
// (`overlay` itself skipped).
HWND OverlayInsertAfter(HWND window, HWND overlay);

// Raises the program's visible windows again, the lowest first, each to the top of its band: the
// system's order stays as it was, and the display server's stack becomes that order too. A window
// made (or taken from a spare) under windows already shown needs it on a display server that puts
// a new window on top of its stack and raises one only when the system's order makes it the first
// visible window (Wine on X); a window is raised with the windows it owns counted as hidden, or
// its border window, taken along on top first, would keep it from being the first. Nothing is
// raised while another program's window lies among ours: ours would go above it.
void RestackProgramWindows();

// `CreateCoverForm`: a borderless, non-activating tool form (Tag -98) showing what `window` shows
// now, fully opaque, laid topmost over it; the caller owns it.
TacOwnedForm CreateCoverForm(HWND window);

// `TopmostInsertAfter`.
inline HWND TopmostInsertAfter() { return HWND_TOPMOST; }

}  // namespace tervane
