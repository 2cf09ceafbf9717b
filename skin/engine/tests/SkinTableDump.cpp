/*
 * Turns loaded skin tables into one string in a fixed order: general values, the master bitmap,
 * images, patterns, sections with two states each, common indexes and shadow templates. Small
 * helpers format bitmaps, colours, gradient stops and states, and DumpSkinTables joins their
 * output in one string stream, reading the tables without changing them. Labels, separators and
 * row order are themselves the format, so altering one makes text saved earlier stop matching.
 * ReadTextFile returns raw file bytes that can be set against such a string.
 */
#include "skin/engine/tests/SkinTableDump.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tervane {

namespace {

// A null bitmap gives "none", so an absent image differs from an empty one. The sum depends on
// byte order as well as byte values: a single 32-bit pixel with bytes 1, 2, 0, 0 runs through 1,
// 33, 1023 and 31713, giving "1x1/32#31713".
std::string BitmapText(const TDib* bitmap) {
  if (!bitmap) return "none";
  std::uint64_t sum = 0;
  // Four bytes a pixel holds for this format only; a bitmap of another format keeps the sum 0 and
  // is told apart by size and depth alone.
  if (bitmap->PixelFormat() == pf32bit)
    for (Integer y = 0; y < bitmap->Height(); ++y) {
      const Byte* row = bitmap->ScanLine(y);
      // The remainder keeps the sum below 1000000007, so the product with 31 needs more than 32
      // bits but never overflows the 64-bit sum.
      for (Integer x = 0; x < bitmap->Width() * 4; ++x) sum = (sum * 31 + row[x]) % 1000000007u;
    }
  std::ostringstream out;
  out << bitmap->Width() << "x" << bitmap->Height() << "/" << bitmap->BitsPerPixel() << "#" << sum;
  return out.str();
}

// Pads to eight digits, so 0x123456 becomes "00123456"; the unsigned cast matches what %X expects
// and shows a colour with its top bit set as plain hex.
std::string Hex(TColor colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(colour));
  return text;
}

// Stops keep their stored order, and an empty array adds nothing to the row.
std::string Gradient(const TsGradArray& stops) {
  std::ostringstream out;
  for (const GradientStop& s : stops) out << "[" << Hex(s.FromColour) << "," << Hex(s.ToColour) << "," << s.Percent << "," << s.Mode << "]";
  return out.str();
}

// GradientArray is dereferenced without a test, so it must be set even for a state that has no
// stops.
void State(std::ostringstream& out, const char* name, const TsGenState& s) {
  out << "  " << name << " color=" << Hex(s.Color) << " font=" << Hex(s.FontColor) << " tc=" << Hex(s.TCLeft) << ","
      << Hex(s.TCTop) << "," << Hex(s.TCRight) << "," << Hex(s.TCBottom) << " grad=" << s.GradientPercent << "'"
      << s.GradientData << "'" << Gradient(*s.GradientArray) << " image%=" << s.ImagePercent << " gcol=" << Hex(s.GCol)
      << " gsize=" << int(s.GSize) << " transparency=" << s.Transparency << "\n";
}

}  // namespace

std::string DumpSkinTables(const TacSkinTables& tables) {
  std::ostringstream out;
  const TsSkinData& g = tables.LoadedSkin();
  out << "skin version=" << g.Version << " author='" << g.Author << "' description='" << g.Description << "'\n"
      << "  shadow1=" << Hex(g.Shadow1Color) << "," << g.Shadow1Offset << "," << g.Shadow1Blur << ","
      << g.Shadow1Transparency << " border=" << g.BorderWidth << " title=" << g.TitleHeight << "/" << g.MaxTitleHeight
      << " offsets=" << g.FormOffset << "," << g.AlignOffset << "," << g.CenterOffset << " mode=" << g.BorderMode
      << " bordercolor=" << Hex(g.BorderColor) << " bi=" << g.BISpace << "," << g.ButtonIconVAlign << "," << g.BIRight
      << "," << g.BILeft << "," << g.BITop << " keephue=" << g.BIKeepHue << " glows=" << g.CloseButtonGlow << ","
      << g.CloseButtonGlowMargin << "," << g.MaxButtonGlow << "," << g.MaxButtonGlowMargin << "," << g.MinButtonGlow
      << "," << g.MinButtonGlowMargin << " aero=" << g.AeroBlur << " extshadow=" << Hex(g.ExtendedShadowColour) << "\n";
  // Passed by address, so the master never reads "none"; a missing own image or shadow template
  // does.
  out << "master " << BitmapText(&tables.MasterBitmap()) << "\n";
  const TsMaskArray& images = tables.ImageTable();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const TsMaskData& m = images[i];
    // The row carries its position in the table, so a moved or inserted image shows up as a
    // difference in the rows after it too.
    out << "image " << i << " " << m.SectionName << "." << m.KeyName << " own=" << BitmapText(m.Image.get()) << " rect=("
        << m.SourceRect.Left << "," << m.SourceRect.Top << "," << m.SourceRect.Right << "," << m.SourceRect.Bottom
        << ") frames=" << m.FrameCount << " layout=" << m.MaskLayout << " width=" << m.BorderWidth
        << " draw=" << m.DrawMode << " kind=" << int(m.ImageKind) << " borders=" << m.BorderLeft << "," << m.BorderTop
        << "," << m.BorderRight << "," << m.BorderBottom << " corner=" << m.CornerKeyColour
        << " owner=" << (m.OwnerManager == &tables) << "\n";
  }
  // Patterns are compared by name and size only; a change in their pixels does not show here.
  for (const TsPatternData& p : tables.PatternTable())
    out << "pattern " << p.SectionName << "." << p.KeyName << " " << p.Image.Width << "x" << p.Image.Height << "\n";
  for (const TsGeneralData& s : tables.SectionTable()) {
    out << "section " << s.SectionName << " parent='" << s.ParentClass << "' states=" << s.States
        << " flags=" << s.GiveOwnFont << s.ReservedBoolean << s.ShowFocus << s.FadingEnabled
        << " fading=" << s.FadingIterations << " glow=" << s.Glow << "," << s.GlowMargin
        << " cache=" << s.BordersMaskIndex << "," << s.TopLeftImageIndex << "," << s.TopRightImageIndex << ","
        << s.BottomLeftImageIndex << "," << s.BottomRightImageIndex << "," << s.PatternIndex << "\n";
    State(out, "normal", s.StateProps[StateNormal]);
    State(out, "hot", s.StateProps[StateHot]);
  }
  const TacCommonIndexes& c = tables.CommonIndexes();
  out << "common global=" << c.GlobalInfo << " exborder=" << c.ExtBorderImage << " checks=";
  for (auto v : c.CheckImages) out << v << ",";
  out << " grips=" << c.GripImage << "," << c.GripHorzImage << "," << c.GripVertImage << " combo=" << c.ComboBtnSection
      << "," << c.ComboBtnMask << "," << c.ComboBtnPattern << "," << c.ComboBtnHotPattern << "," << c.ComboGlyphImage
      << " web=" << c.WebButtonSection << "\n";
  // Writes one row for any iterable of printable values, with a comma after each: 3 and 5 under
  // "tabs" give "tabs=3,5,", and an empty one leaves nothing after the equals sign.
  const auto list = [&](const char* name, const auto& values) {
    out << "  " << name << "=";
    for (auto v : values) out << v << ",";
    out << "\n";
  };
  list("tabs", c.TabSections);
  list("tabmasks", c.TabMasks);
  list("scrollbtns", c.ScrollBtnSections);
  list("scrollbtnmasks", c.ScrollBtnMasks);
  list("scrollbtnpatterns", c.ScrollBtnPatterns);
  list("scrollbtnhotpatterns", c.ScrollBtnHotPatterns);
  list("scrollbtnglyphs", c.ScrollBtnGlyphs);
  list("sliders", c.SliderSections);
  list("slidermasks", c.SliderMasks);
  list("sliderglyphs", c.SliderGlyphs);
  out << "  sliderpatterns=" << c.SliderHorzPattern << "," << c.SliderHorzHotPattern << "," << c.SliderVertPattern
      << "," << c.SliderVertHotPattern << "\n";
  list("scrollbars", c.ScrollBarSections);
  list("scrollbarmasks", c.ScrollBarMasks);
  list("scrollbarpatterns", c.ScrollBarPatterns);
  list("scrollbarhotpatterns", c.ScrollBarHotPatterns);
  const TacShadowTemplates& sh = tables.Shadows();
  out << "shadows margins=" << sh.ShadowMargins.Left << "," << sh.ShadowMargins.Top << "," << sh.ShadowMargins.Right
      << "," << sh.ShadowMargins.Bottom << " active=" << BitmapText(sh.ActiveShadowTemplate.get())
      << " inactive=" << BitmapText(sh.InactiveShadowTemplate.get()) << "\n";
  return out.str();
}

// Binary mode keeps line ends as stored; the dump ends its rows with a bare line feed, so a file
// saved with carriage returns would not compare equal. A file that cannot be opened yields the
// same empty string as an empty file.
std::string ReadTextFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace tervane
