#pragma once
// The colours of a grid of another control library, reached only through its published properties
// by name (platform/classes/PublishedProperties.h): what the skin gives a grid, the grid's own
// colours saved before and given back after, and the three-dimensional fixed cells of grids with
// an "OptionsEh" set. A property the grid does not publish is skipped, read as 0 and never
// written, so a class that publishes none of them is left exactly as it was. Portable: tested
// natively with fake grid classes.
//
// The properties, on the grid unless said otherwise: "FixedColor", "TitleFont" (object, its
// "Color"), "FooterColor", "FooterCellColor", "TitleColor", "IndicatorIconColor"; with a
// "ControlLook" property also "FixedFont" (object), "GridFixedLineColor", "GridLineColor",
// "SelectionColor", "SelectionTextColor" and, in the "ControlLook" object, "FixedGradientFrom",
// "FixedGradientTo", "FixedGradientMirrorFrom", "FixedGradientMirrorTo"; in a "LineColors"
// object "FixedColor", "DataColor" and "ShadowColor".

#include <optional>

#include "platform/core/ClassInfo.h"
#include "platform/graphics/Colors.h"
#include "skin/engine/description/SkinTables.h"

namespace tervane {

// What a skin gives a grid. Footer, cell and title colours come from "GLOBALINFO" and the
// indicator's from the handler's own section; a skin without that section leaves them alone.
struct TacGridSkinColours {
  TColor Fixed = 0;           // GlobalColor
  TColor Text = 0;            // GlobalTextColor, for the title and fixed fonts
  TColor Border = 0;          // the skin's BORDERCOLOR: fixed lines
  TColor GridLine = 0;        // GlobalHotColor and EditTextColor blended 0.7
  TColor GradientFrom = 0;    // Fixed and GlobalHotColor blended 0.5
  TColor GradientTo = 0;      // Fixed
  TColor MirrorFrom = 0;      // Fixed and black blended 0.95
  TColor MirrorTo = 0;        // Fixed and white blended 0.9
  TColor Selection = 0;       // the hot selection colours
  TColor SelectionText = 0;
  TColor LineData = 0;        // GlobalHotColor and EditTextColor blended 0.8: data and shadow lines
  std::optional<TColor> Footer;         // GLOBALINFO's COLOR
  std::optional<TColor> IndicatorIcon;  // the own section's FONTCOLOR
};

// The colours from the skin data's manager (`tables`) and the default manager (`defaults`, which
// gives the two blended line colours; null: `tables`); `ownSection` is the handler's section index.
// Colours are blended in RGB (a system colour is resolved first).
TacGridSkinColours GridSkinColoursOf(const TacSkinTables* tables, const TacSkinTables* defaults, Integer ownSection);

// A grid's colours as they were before skinning, given back when the skin goes.
class TacGridSavedColours {
 public:
  // `SaveStdParams`: reads every colour the grid publishes (0 for what it lacks). The title font's
  // colour is kept as stored (a system colour stays symbolic); a fixed font's replaces it in RGB.
  // A gradient of clNone is kept as clBtnFace.
  void Save(TObject* grid);
  // `SetSkinParams`: the skin's colours into the properties the grid publishes.
  static void Apply(TObject* grid, const TacGridSkinColours& colours);
  // `RestoreStdParams`: the saved colours back; the "LineColors" shadow colour gets the saved data
  // colour (it has none of its own).
  void Restore(TObject* grid) const;

  TColor FixedColor = 0;
  TColor FooterColor = 0;
  TColor FooterCellColor = 0;
  TColor TitleFontColor = 0;
  TColor TitleColor = 0;
  TColor IndicatorIconColor = 0;
  TColor SelectionColor = 0;
  TColor SelectionTextColor = 0;
  TColor GridLineColor = 0;
  TColor GridFixedLineColor = 0;
  TColor GradientFrom = 0;
  TColor GradientTo = 0;
  TColor GradientMirrorFrom = 0;
  TColor GradientMirrorTo = 0;
};

// The system as the fixed cells of a grid with "OptionsEh" see it.
struct TacSystemLook {
  Integer MajorVersion = 0;
  bool VisualStyles = false;  // the application's windows are drawn with visual styles
};

// The three-dimensional fixed cells ("dghFixed3D" in "OptionsEh") are switched off while skinned
// only before Windows 6 with visual styles on, and only for a grid that publishes "OptionsEh".
bool Fixed3DLookApplies(const TacSystemLook& look, TObject* grid);
// Whether "OptionsEh" holds "dghFixed3D"; takes it out; puts the saved state back.
bool Fixed3DOf(TObject* grid);
void SetFixed3D(TObject* grid, bool on);

}  // namespace tervane
