/*
 * Works out a set of colours from a skin's tables and moves them in and out of a grid that is
 * known only through the names of its published properties. The expected order is Save while the
 * grid still has its own look, then GridSkinColoursOf and Apply, and Restore when the skin goes.
 * Save, Apply and Restore walk the same branches: a "ControlLook" property opens one group of
 * names and a "LineColors" object another. The functions at the end handle one element of the
 * "OptionsEh" set, and depend on Fixed3DLookApplies being asked first.
 */
#include "skin/controls/lists/GridColours.h"

#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/utilities/SkinProperties.h"

namespace tervane {

namespace grid_colours {

// Both colours are resolved with ColorToRGB before mixing, because a system colour holds a
// symbolic index and not red, green and blue values. Blending such an index directly would give an
// unrelated colour.
TColor Blend(TColor first, TColor second, double ratio) {
  return static_cast<TColor>(BlendColours(static_cast<LongWord>(ColorToRGB(first)),
                                          static_cast<LongWord>(ColorToRGB(second)), ratio));
}

// A colour property in RGB, 0 when the object lacks it.
TColor PublishedColour(TObject* object, std::string_view name) {
  return HasPublishedProperty(object, name) ? ColorToRGB(GetOrdPropertyByName(object, name)) : 0;
}

// The object a property holds, null when the property is missing or empty.
TObject* Child(TObject* object, std::string_view name) {
  return HasPublishedProperty(object, name) ? GetObjectPropertyByName(object, name) : nullptr;
}

// A colour property written only when published.
void Put(TObject* object, std::string_view name, TColor value) {
  if (HasPublishedProperty(object, name)) SetOrdPropertyByName(object, name, value);
}

// Reads one end of a gradient. clNone stands for "no colour" and has no RGB value worth resolving,
// so clBtnFace is returned for it, still symbolic, while other values come back in RGB. A missing
// property gives 0, as in PublishedColour.
TColor GradientColour(TObject* look, std::string_view name) {
  if (!HasPublishedProperty(look, name)) return 0;
  const TColor value = GetOrdPropertyByName(look, name);
  return value == clNone ? clBtnFace : ColorToRGB(value);
}

constexpr const char* kOptionsEh = "OptionsEh";
constexpr const char* kFixed3D = "dghFixed3D";

}  // namespace grid_colours

// The plain colours are filled in first and the blends are built on them. Footer and IndicatorIcon
// stay empty unless their section index is valid, and Apply takes an empty one as an order to
// leave those properties alone.
TacGridSkinColours GridSkinColoursOf(const TacSkinTables* tables, const TacSkinTables* defaults, Integer ownSection) {
  using grid_colours::Blend;
  // From here on the two blended line colours can use `defaults` without another test; with a
  // single manager they come from the same tables as the rest.
  if (!defaults) defaults = tables;
  TacGridSkinColours colours;
  colours.Fixed = GlobalColor(tables);
  colours.Text = GlobalTextColor(tables);
  colours.Border = tables ? tables->LoadedSkin().BorderColor : clBtnShadow;
  colours.GridLine = Blend(GlobalHotColor(defaults), EditTextColor(defaults), 0.7);
  // Fixed has to be set before this line, since this colour and the next three are made from it.
  // Moved above it, they would be blended from the initial 0, which is black.
  colours.GradientFrom = Blend(colours.Fixed, GlobalHotColor(tables), 0.5);
  colours.GradientTo = colours.Fixed;
  colours.MirrorFrom = Blend(colours.Fixed, clBlack, 0.95);
  colours.MirrorTo = Blend(colours.Fixed, clWhite, 0.9);
  colours.Selection = SelectionColor(tables, true);
  colours.SelectionText = SelectionTextColor(tables, true);
  colours.LineData = Blend(GlobalHotColor(defaults), EditTextColor(defaults), 0.8);
  const Integer global = SectionIndexOf(tables, kGlobalInfoSection);
  // The index is checked before it is used, as a skin need not have the section. Leaving the
  // optional empty also keeps "no colour given" apart from black, whose value is 0.
  if (SectionIndexValid(tables, global)) colours.Footer = tables->SectionTable()[global].Color;
  if (SectionIndexValid(tables, ownSection)) colours.IndicatorIcon = tables->SectionTable()[ownSection].FontColor;
  return colours;
}

// Must run before Apply, otherwise the skin's colours would be recorded as the grid's own. Fields
// in a branch that the grid does not enter keep the value they had, 0 in a new object.
void TacGridSavedColours::Save(TObject* grid) {
  using namespace grid_colours;
  FixedColor = PublishedColour(grid, "FixedColor");
  // Read without ColorToRGB, so that a symbolic system colour can be given back as such and still
  // follow the system's settings.
  if (TObject* font = Child(grid, "TitleFont"))
    TitleFontColor = HasPublishedProperty(font, "Color") ? GetOrdPropertyByName(font, "Color") : 0;
  if (HasPublishedProperty(grid, "ControlLook")) {
    if (TObject* font = Child(grid, "FixedFont")) TitleFontColor = PublishedColour(font, "Color");
    GridFixedLineColor = PublishedColour(grid, "GridFixedLineColor");
    GridLineColor = PublishedColour(grid, "GridLineColor");
    if (TObject* look = Child(grid, "ControlLook")) {
      GradientFrom = GradientColour(look, "FixedGradientFrom");
      GradientTo = GradientColour(look, "FixedGradientTo");
      GradientMirrorFrom = GradientColour(look, "FixedGradientMirrorFrom");
      GradientMirrorTo = GradientColour(look, "FixedGradientMirrorTo");
    }
    SelectionColor = PublishedColour(grid, "SelectionColor");
    SelectionTextColor = PublishedColour(grid, "SelectionTextColor");
  }
  // These go into the same two fields as the line colours of the "ControlLook" branch. For a grid
  // that has both, the values read here are the ones kept, so this block has to stay after that
  // one.
  if (TObject* lines = Child(grid, "LineColors")) {
    GridFixedLineColor = PublishedColour(lines, "FixedColor");
    GridLineColor = PublishedColour(lines, "DataColor");
  }
  FooterColor = PublishedColour(grid, "FooterColor");
  FooterCellColor = PublishedColour(grid, "FooterCellColor");
  TitleColor = PublishedColour(grid, "TitleColor");
  IndicatorIconColor = PublishedColour(grid, "IndicatorIconColor");
}

// Static, because it needs nothing from the saved state. Its branches match those of Save: a new
// property added here needs a field there and a line in Restore, or the grid would keep the skin's
// colour for good.
void TacGridSavedColours::Apply(TObject* grid, const TacGridSkinColours& colours) {
  using namespace grid_colours;
  Put(grid, "FixedColor", colours.Fixed);
  if (TObject* font = Child(grid, "TitleFont")) Put(font, "Color", colours.Text);
  if (HasPublishedProperty(grid, "ControlLook")) {
    if (TObject* font = Child(grid, "FixedFont")) Put(font, "Color", colours.Text);
    Put(grid, "GridFixedLineColor", colours.Border);
    Put(grid, "GridLineColor", colours.GridLine);
    if (TObject* look = Child(grid, "ControlLook")) {
      Put(look, "FixedGradientFrom", colours.GradientFrom);
      Put(look, "FixedGradientTo", colours.GradientTo);
      Put(look, "FixedGradientMirrorFrom", colours.MirrorFrom);
      Put(look, "FixedGradientMirrorTo", colours.MirrorTo);
    }
    Put(grid, "SelectionColor", colours.Selection);
    Put(grid, "SelectionTextColor", colours.SelectionText);
  }
  if (TObject* lines = Child(grid, "LineColors")) {
    Put(lines, "FixedColor", colours.Border);
    Put(lines, "DataColor", colours.LineData);
    Put(lines, "ShadowColor", colours.LineData);
  }
  // One section colour serves all three properties. Testing the optional and not its value lets a
  // black footer, stored as 0, still be written.
  if (colours.Footer) {
    Put(grid, "FooterColor", *colours.Footer);
    Put(grid, "FooterCellColor", *colours.Footer);
    Put(grid, "TitleColor", *colours.Footer);
  }
  if (colours.IndicatorIcon) Put(grid, "IndicatorIconColor", *colours.IndicatorIcon);
}

// Writes every saved field whose property exists, including footer and indicator colours that
// Apply may have left alone; those simply get their earlier colour again. It relies on an earlier
// Save: an object that was never filled holds 0 everywhere and would turn the grid black.
void TacGridSavedColours::Restore(TObject* grid) const {
  using namespace grid_colours;
  Put(grid, "FixedColor", FixedColor);
  if (TObject* font = Child(grid, "TitleFont")) Put(font, "Color", TitleFontColor);
  if (HasPublishedProperty(grid, "ControlLook")) {
    if (TObject* font = Child(grid, "FixedFont")) Put(font, "Color", TitleFontColor);
    Put(grid, "GridFixedLineColor", GridFixedLineColor);
    Put(grid, "GridLineColor", GridLineColor);
    if (TObject* look = Child(grid, "ControlLook")) {
      Put(look, "FixedGradientFrom", GradientFrom);
      Put(look, "FixedGradientTo", GradientTo);
      Put(look, "FixedGradientMirrorFrom", GradientMirrorFrom);
      Put(look, "FixedGradientMirrorTo", GradientMirrorTo);
    }
    Put(grid, "SelectionColor", SelectionColor);
    Put(grid, "SelectionTextColor", SelectionTextColor);
  }
  if (TObject* lines = Child(grid, "LineColors")) {
    Put(lines, "FixedColor", GridFixedLineColor);
    Put(lines, "DataColor", GridLineColor);
    Put(lines, "ShadowColor", GridLineColor);
  }
  Put(grid, "FooterColor", FooterColor);
  Put(grid, "FooterCellColor", FooterCellColor);
  Put(grid, "TitleColor", TitleColor);
  Put(grid, "IndicatorIconColor", IndicatorIconColor);
}

// For example, version 5 with visual styles on passes, while version 6 does not, nor does version
// 5 without them.
bool Fixed3DLookApplies(const TacSystemLook& look, TObject* grid) {
  return look.MajorVersion < 6 && look.VisualStyles && HasPublishedProperty(grid, grid_colours::kOptionsEh);
}

// Neither this nor SetFixed3D tests whether the grid has the set, so callers ask
// Fixed3DLookApplies first.
bool Fixed3DOf(TObject* grid) {
  return SetPropertyContains(grid, grid_colours::kOptionsEh, grid_colours::kFixed3D);
}

void SetFixed3D(TObject* grid, bool on) {
  ChangeSetPropertyElement(grid, grid_colours::kOptionsEh, grid_colours::kFixed3D, on);
}

}  // namespace tervane
