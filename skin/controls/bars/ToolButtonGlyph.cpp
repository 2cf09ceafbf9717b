/*
 * Works out where a tool button's image goes and draws it there. The drawing routine chooses
 * between the normal and the hot list, asks for the rectangle, which depends on the system's
 * button height and the state index, and then takes one of two paths: an alpha list draws straight
 * into the target, a plain list goes through a key-coloured scratch bitmap.
 */
#include "skin/controls/bars/ToolButtonGlyph.h"

#include <commctrl.h>

#include "platform/graphics/Colors.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/ImageList.h"
#include "skin/engine/copies/KeyCopies.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/ui/AlphaImageList.h"

namespace tervane {

Integer ToolButtonHeight(TToolBar& toolBar) {
  if (!toolBar.HandleAllocated()) return toolBar.ButtonHeight();
  // The answer packs the width in the low word and the height in the high word.
  return HIWORD(static_cast<DWORD>(::SendMessageA(toolBar.Handle(), TB_GETBUTTONSIZE, 0, 0)));
}

Integer ToolButtonGlyphState(TCustomDrawState state) {
  if (state.Empty() || state.Raw() == TCustomDrawState{cdsDisabled}.Raw()) return 0;
  if (state.Contains(cdsSelected) || state.Contains(cdsChecked)) return 2;
  return 1;
}

TRect ToolButtonGlyphRect(TToolBar& toolBar, TToolButton& button, TCustomDrawState state, Integer textHeight) {
  TCustomImageList* images = toolBar.Images();
  const Integer iw = images ? images->Width() : 0, ih = images ? images->Height() : 0;
  const Integer height = ToolButtonHeight(toolBar);
  TRect rect;
  if (toolBar.List()) {
    rect = Bounds(5, (height - ih) / 2, iw, ih);
  } else {
    // The shift leaves room for the drop-down arrow: a 40 pixel button with a 16 pixel image gives
    // 12 - 8 + 1 = 5, against 13 without an arrow.
    const Integer arrow = button.Style() == tbsDropDown ? 8 : 0;
    const Integer captions = toolBar.ShowCaptions() ? textHeight + 3 : 0;
    rect = Bounds((button.Width() - iw) / 2 - arrow + 1, (height - ih - captions) / 2, iw, ih);
  }
  if (ToolButtonGlyphState(state) == 2) rect.Offset(1, 1);
  return rect;
}

void DrawToolButtonGlyph(TToolBar& toolBar, TToolButton& button, TCustomDrawState state, TBitmap& target) {
  TCustomImageList* normal = toolBar.Images();
  if (!normal) return;
  const Integer index = button.ImageIndex();
  TCustomImageList* list = normal;
  if (TCustomImageList* hot = toolBar.HotImages(); !state.Empty() && hot && hot->Count() > index) list = hot;
  const TRect rect = ToolButtonGlyphRect(toolBar, button, state, target.Canvas()->TextHeight("A"));
  if (dynamic_cast<TsAlphaImageList*>(list)) {
    DrawImageListFrame(*list, target.Dib(), rect.Left, rect.Top, 1, 0, index, false, 0, clNone);
    return;
  }
  const TColor key = normal->BkColor() == clNone ? TColor(0xFF00FF) : ColorToRGB(normal->BkColor());
  TBitmap image(list->Width(), list->Height(), pf32bit);
  // Filled before drawing, so that pixels the list leaves untouched hold the key and are skipped
  // by the copy.
  FillBitmapRect32(image.Dib(), {0, 0, image.Width(), image.Height()}, key);
  list->Draw(image.Canvas(), 0, 0, index, true);
  CopyNonKeyPixels(target.Dib(), image.Dib(), rect.Left, key, rect.Top);
}

}  // namespace tervane
