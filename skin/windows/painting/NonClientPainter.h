#pragma once
// The whole-window cache of a skinned form: the frame, the title bar and the title buttons painted
// into one 32-bit bitmap from the skin, and the strips of it that the window's own non-client area
// shows. Pure painting over plain facts (the frame metrics, the title-button layout and states, the
// form's skin look); the form skinner owns the cache and copies the strips to the window.
//
// The extended-borders road paints the same cache with the shadow margins around it; the border
// window shows it whole.

#include <functional>
#include <map>
#include <memory>

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/sections/SkinItems.h"
#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/titlebar/TitleButtonLayout.h"

namespace tervane {

// Normal, hot and pressed: the state frames of a title button's image.
inline constexpr Integer kButtonNormal = 0;
inline constexpr Integer kButtonHot = 1;
inline constexpr Integer kButtonPressed = 2;

struct TacNonClientLook {
  TsItemLook Form;             // the form's skin data: section "FORM" (or its own) and border mask
  Integer TitleSection = -1;   // `TitleSectionIndex`
  AnsiString TitleSectionName; // `TitleSectionName`
  bool DrawnActive = true;     // the form is drawn active
  bool Enabled = true;         // the form is enabled
  bool DrawNonClientArea = true;
  bool IconicOther = false;    // iconic, and not the application's main form
  bool HasMenuLine = false;    // a menu line is shown (one more row with a border form)
  Integer MenuLineCount = 0;
  // The form's skin data answers a plain background: the frame is filled with `CaptionColour` (the
  // FORM section's colour, or the program's own with a custom colour) and the section's border
  // mask goes around it.
  bool PlainBackground = false;
  TColor CaptionColour = 0;
  // A form inside a parent: what the parent shows behind it and where the form lies there (its
  // transparent corners show the parent).
  bool HasParent = false;
  TsBackgroundInfo ParentBackground;
  TPoint Position;
};

// The states of the title buttons by hit code (a missing code is normal).
using TacButtonStateMap = std::map<Integer, Integer>;
// The glyphs of the user title buttons by hit code.
using TacUserGlyphs = std::map<Integer, TDib>;

// The image a placed title button shows: its record's, or the picture the layout chose instead (the
// skin's restore or maximize picture, GLOBALINFO's else the form section's; a maximized child's
// restore button in the menu line takes the skin's small restore icon).
Integer ShownButtonImage(const TacSkinTables& manager, const AnsiString& formSection, const TacPlacedButton& button);

// Keeps copies of the metrics, layout and look it paints by; the manager must outlive it.
class TacNonClientPainter {
 public:
  TacNonClientPainter(const TacFrameMetrics& metrics, TacSkinTables& manager, const TacTitleButtonLayout& layout,
                      const TacNonClientLook& look);

  // The cache's size: `NonClientWidth` by the form's height, frame + caption + 2 for an iconic form
  // that is not the main form; with a border form grown by its shadows (and 1 for a menu line).
  TSize CacheSize() const;

  // `PaintNonClientCache`: sizes the cache, paints the form's item, the title bar, the TITLEBAR
  // image under the buttons and the buttons in their states; keeps the title strip under the
  // buttons for `RepaintButton`.
  void Paint(TDib& cache, const TacButtonStateMap& states);
  // What the parent showed lies in the parent's cache, which is not this painter's to keep: the
  // form lets go of it once its cache is painted.
  void ForgetParentBackground() { look_.ParentBackground = {}; }

  // `RepaintTitleButton`'s direct road: the saved title strip under the button, then its image
  // in `state`. False when the button has no image or its place overlaps the title icon
  // (`iconRight` past its left), and when nothing was painted before.
  bool RepaintButton(TDib& cache, Integer code, Integer state, Integer iconRight) const;

  // The paint state of a section: the drawn-active state, at most its last one.
  Integer PaintState(Integer sectionIndex) const;

  // The user buttons' glyphs, drawn centred over their buttons (a 32-bit glyph by its alpha, any
  // other without the colour of its bottom-left pixel; one pixel right and down while pressed).
  void SetUserGlyphs(TacUserGlyphs glyphs) { userGlyphs_ = std::move(glyphs); }
  // What the form paints between the title bar and the title buttons (its menu line, an MDI
  // parent's client area, the title icon and the caption with its glow), so that it lies under the
  // buttons and their saved background holds it.
  void SetBeforeButtons(std::function<void(TDib& cache)> paint) { beforeButtons_ = std::move(paint); }
  // The title strip under the buttons as the last paint saved it (null before), and where it lies
  // in the cache.
  const TDib* ButtonsBackup() const { return buttonsBackup_.get(); }
  TRect ButtonsBackupArea() const { return ButtonsBackupRect(); }

 private:
  void PaintTitleBar(TDib& cache, const TRect& rect, Integer titleBottom);
  void PaintButtons(TDib& cache, const TacButtonStateMap& states) const;
  void DrawButton(TDib& cache, const TacPlacedButton& button, Integer state) const;
  void DrawUserGlyph(TDib& cache, const TacPlacedButton& button, Integer state) const;
  void PaintShadow(TDib& cache) const;
  void ShadowIntoCutCorners(TDib& cache, const TDib& shadowTemplate) const;
  // Extended draw mode 1: the shadow template makes the frame and the title's background.
  void PaintExtendedFrame(TDib& cache, const TDib& shadowTemplate) const;
  bool ExtendedDrawMode() const;
  void SaveButtonsBackground(const TDib& cache);
  TRect ButtonsBackupRect() const;

  TacFrameMetrics metrics_;
  TacSkinTables& manager_;
  TacTitleButtonLayout layout_;
  TacNonClientLook look_;
  std::unique_ptr<TDib> buttonsBackup_;
  TacUserGlyphs userGlyphs_;
  std::function<void(TDib& cache)> beforeButtons_;
};

// The strips of the cache that the form window's own frame shows (`CopyFrameToDC`), in window
// coordinates, with where each comes from in the cache.
struct TacFrameStrip {
  TRect Target;
  TPoint Source;
  friend bool operator==(const TacFrameStrip&, const TacFrameStrip&) = default;
};
struct TacFrameStrips {
  TacFrameStrip Top, Left, Bottom, Right;
};
// Without a border form: the top strip (`TopStripHeight` with a caption, else the window frame)
// across the width, the left and right strips `SkinFrameWidth` wide below it, the bottom strip
// (the window frame high) between them. The left strip's source row skips the menu band.
TacFrameStrips FrameStrips(const TacFrameMetrics& metrics, bool hasMenuLine, Integer menuLineCount);

}  // namespace tervane
