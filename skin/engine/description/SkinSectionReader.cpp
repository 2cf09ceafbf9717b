/*
 * Fills the global values and the section rows of a skin. LoadSections empties the table and reads
 * the description's sections, with values inherited along the chain of parents; AddCommonSections
 * then appends the sections of the common text whose names the table lacks, so it has to run
 * second. In both, the row's own fields are read first and FinishStates copies them into its
 * normal and hot state. Gradient stops are shared by pointer between a row and its states, and
 * between rows that inherit one text.
 */
#include "skin/engine/description/SkinSectionReader.h"

#include <unordered_map>
#include <vector>

#include "platform/classes/Strings.h"
#include "platform/graphics/Colors.h"
#include "platform/system/SystemMetrics.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "skin/engine/description/SkinValues.h"

namespace tervane {

namespace {


// The gradients of one load's rows. A text inherited by many sections is one text object
// (TacInheritedReader::ReadSharedString), parsed once into one stop array that its rows share.
class TGradientReader {
 public:
  // The row's text (`fallback` where no section of its chain has one) and its stops; a text
  // shorter than two characters has none and sets the percent to 0.
  void Read(TacInheritedReader& inherited, const AnsiString& section, const char* key, const TacSharedText& fallback,
            TacSharedText& text, std::shared_ptr<TsGradArray>& stops, Integer& percent) {
    // Null when no section of the chain has the key. Both fallbacks in use are shorter than two
    // characters, so a row without a gradient text ends with percent 0 just below.
    std::shared_ptr<const AnsiString> found = inherited.ReadSharedString(section, key);
    text = found ? TacSharedText(found) : fallback;
    // The stops are not touched on this path: the row keeps the array it was made with, which no
    // other row shares.
    if (text.size() < 2) {
      percent = 0;
      return;
    }
    // The text's address, not its characters, is the key: looking it up costs the same however
    // long the text is, but equal texts held in two objects are parsed separately.
    const AnsiString* identity = &text.Text();
    auto [kept, added] = parsed_.try_emplace(identity);
    if (added) {
      kept->second = std::make_shared<TsGradArray>();
      ParseGradientData(text, *kept->second);
      texts_.push_back(text);  // keeps the identity's text alive while the reader lives
    }
    stops = kept->second;
  }

 private:
  // An address identifies a text only while that text exists. Were one freed, a new text could be
  // placed at the same address and be given the old one's stops; the copies in texts_ rule that
  // out.
  std::unordered_map<const AnsiString*, std::shared_ptr<TsGradArray>> parsed_;
  std::vector<TacSharedText> texts_;
};

// The colours and numbers become the state's own, so a later change to the row's does not reach
// them. The gradient array is copied as a pointer: row and state see the same stops, and a
// recolour must shift them once only.
void CopyNormalState(TsGeneralData& row) {
  TsGenState& state = row.StateProps[StateNormal];
  state.Color = row.Color;
  state.FontColor = row.FontColor;
  state.TCLeft = row.TCLeft;
  state.TCTop = row.TCTop;
  state.TCRight = row.TCRight;
  state.TCBottom = row.TCBottom;
  state.GradientPercent = row.GradientPercent;
  state.GradientData = row.GradientData;
  state.GradientArray = row.GradientArray;
  state.ImagePercent = row.ImagePercent;
  state.GCol = row.GCol;
  state.GSize = row.GSize;
  state.Transparency = row.Transparency;
}

void CopyHotState(TsGeneralData& row) {
  TsGenState& state = row.StateProps[StateHot];
  state.Color = row.HotColor;
  state.FontColor = row.HotFontColor;
  state.TCLeft = row.HotTCLeft;
  state.TCTop = row.HotTCTop;
  state.TCRight = row.HotTCRight;
  state.TCBottom = row.HotTCBottom;
  state.GradientPercent = row.HotGradientPercent;
  state.GradientData = row.HotGradientData;
  state.GradientArray = row.HotGradientArray;
  state.ImagePercent = row.HotImagePercent;
  state.GCol = row.HGCol;
  state.GSize = row.HGSize;
  state.Transparency = row.HotTransparency;
}

// Has to run after the last field of the row is read, since the states are copies. With fewer than
// two states the hot state repeats the normal one, so StateProps[StateHot] can be used without a
// look at States.
void FinishStates(TsGeneralData& row) {
  CopyNormalState(row);
  if (row.States < 2) {
    row.StateProps[StateHot] = row.StateProps[StateNormal];
  } else {
    CopyHotState(row);
  }
}

// Reads one section of the description. A value the section lacks comes from its chain of parents,
// and the number given in each call applies when none of them has it.
TsGeneralData ReadSection(TMemIniFile& options, TacInheritedReader& inherited, TGradientReader& gradients,
                          const AnsiString& name) {
  static const TacSharedText kNoNormalGradient(" ");
  static const TacSharedText kNoHotGradient("");
  const auto integer = [&](const char* key, Integer defaultValue) {
    return inherited.ReadInteger(name, key, defaultValue);
  };
  const auto flag = [&](const char* key) { return inherited.ReadFlag(name, key); };

  TsGeneralData row;
  row.SectionName = name;
  // Read from the section itself and not through the inheritance: this is the link to the parent,
  // and an inherited one would name the parent's parent.
  row.ParentClass = options.ReadString(name, "PARENTCLASS", "");
  row.Color = ColorToRGB(integer("COLOR", 0xFFFFFF));
  row.ReservedBoolean = flag("RESERVEDBOOLEAN");
  row.GiveOwnFont = flag("GIVEOWNFONT");
  row.Glow = integer("GLOW", 0);
  row.GlowMargin = integer("GLOWMARGIN", 0);
  row.FontColor = integer("FONTCOLOR", 0);
  row.TCLeft = integer("TCLEFT", -1);
  row.TCTop = integer("TCTOP", -1);
  row.TCRight = integer("TCRIGHT", -1);
  row.TCBottom = integer("TCBOTTOM", -1);
  row.Transparency = integer("TRANSPARENCY", 0);
  // The percent must be read before the gradient text, because TGradientReader::Read sets it to 0
  // when there is no usable text; the other way round, this line would undo that. The hot percent
  // below follows the same order.
  row.GradientPercent = integer("GRADIENTPERCENT", 0);
  row.ImagePercent = integer("IMAGEPERCENT", 0);
  gradients.Read(inherited, name, "GRADIENTDATA", kNoNormalGradient, row.GradientData, row.GradientArray,
                 row.GradientPercent);
  row.ShowFocus = flag("SHOWFOCUS");
  row.FadingEnabled = flag("FADINGENABLED");
  row.FadingIterations = integer("FADINGITERATIONS", 5);
  row.GCol = ColorToRGB(integer("GCOL", 0xFFFFFF));
  // Kept in 8 bits, so a larger number wraps: 300 becomes 44.
  row.GSize = static_cast<Byte>(integer("GSIZE", 0));

  // Decides whether the hot values are read at all. With no STATES in the chain the row gets 4 and
  // reads them; with 1 the hot fields keep their initial values, and FinishStates gives the hot
  // state the normal look.
  row.States = integer("STATES", 4);
  if (row.States >= 2) {
    row.HotFontColor = integer("HOTFONTCOLOR", 0);
    row.HotTCLeft = integer("HOTTCLEFT", -1);
    row.HotTCTop = integer("HOTTCTOP", -1);
    row.HotTCRight = integer("HOTTCRIGHT", -1);
    row.HotTCBottom = integer("HOTTCBOTTOM", -1);
    row.HGCol = ColorToRGB(integer("HGCOL", 0xFFFFFF));
    row.HGSize = static_cast<Byte>(integer("HGSIZE", 0));
    row.HotColor = integer("HOTCOLOR", 0xFFFFFF);
    row.HotTransparency = integer("HOTTRANSPARENCY", 0);
    row.HotGradientPercent = integer("HOTGRADIENTPERCENT", 0);
    gradients.Read(inherited, name, "HOTGRADIENTDATA", kNoHotGradient, row.HotGradientData, row.HotGradientArray,
                   row.HotGradientPercent);
    row.HotImagePercent = integer("HOTIMAGEPERCENT", 0);
  }
  FinishStates(row);
  return row;
}

// A section of the common sections text, missing values taken from a parent row or the defaults.
class TCommonSectionReader {
 public:
  // Holds the section by reference and the parent as a pointer into the section table, so a reader
  // must not be kept once either goes or the table grows.
  TCommonSectionReader(const TacIniTextSection& section, const TsGeneralData* parent)
      : section_(section), parent_(parent) {}

  Integer Int(const char* key, Integer TsGeneralData::*field, Integer defaultValue) const {
    // Here -1 stands for a missing key, so a -1 written in the section also gives the parent's
    // value. With GLOW=3 in the parent, a section without GLOW gets 3; without a parent it gets
    // the default.
    const Integer value = ReadSectionInteger(section_, key, -1);
    if (value != -1) return value;
    return parent_ ? parent_->*field : defaultValue;
  }
  Byte Size(const char* key, Byte TsGeneralData::*field) const {
    // As in Int, -1 means missing; it is tested before the cast, since as a Byte it would be a
    // plain 255.
    const Integer value = ReadSectionInteger(section_, key, -1);
    if (value != -1) return static_cast<Byte>(value);
    return parent_ ? parent_->*field : Byte(0);
  }
  bool Flag(const char* key, bool TsGeneralData::*field) const {
    // A missing key and a key that says no must differ, hence the "?". Only "1" and "true", in any
    // case, count as set; any other text gives false and does not fall back to the parent.
    const AnsiString text = ReadSectionString(section_, key, "?");
    if (text == "?") return parent_ ? parent_->*field : false;
    const AnsiString upper = AnsiUpperCase(text);
    return upper == "1" || upper == "TRUE";
  }
  TacSharedText Text(const char* key, TacSharedText TsGeneralData::*field, const AnsiString& defaultValue) const {
    AnsiString text = ReadSectionString(section_, key, "?");
    if (text != "?") return TacSharedText(std::move(text));
    return parent_ ? parent_->*field : TacSharedText(defaultValue);
  }

 private:
  const TacIniTextSection& section_;
  const TsGeneralData* parent_;
};

// Unlike ReadSection, this looks at one parent row and not at a chain: the rows in the table
// already hold their inherited values, so a single step is enough. A parent has to be in the table
// by now, either from the description or as an earlier common section.
TsGeneralData ReadCommonSection(const TacIniTextSection& section, const TsGeneralDataArray& table) {
  TsGeneralData row;
  row.SectionName = section.Name;
  row.ParentClass = AnsiUpperCase(ReadSectionString(section, "PARENTCLASS", "-1"));
  const TsGeneralData* parent = nullptr;
  // The first row of that name wins, and case does not matter. If no row matches, the parent stays
  // null and the missing values become the defaults.
  for (const TsGeneralData& candidate : table) {
    if (AnsiUpperCase(candidate.SectionName) == row.ParentClass) {
      parent = &candidate;
      break;
    }
  }
  const TCommonSectionReader r(section, parent);
  using G = TsGeneralData;
  row.Color = r.Int("COLOR", &G::Color, 0xFFFFFF);
  row.ReservedBoolean = r.Flag("RESERVEDBOOLEAN", &G::ReservedBoolean);
  row.GiveOwnFont = r.Flag("GIVEOWNFONT", &G::GiveOwnFont);
  row.Glow = r.Int("GLOW", &G::Glow, 0);
  row.GlowMargin = r.Int("GLOWMARGIN", &G::GlowMargin, 0);
  row.FontColor = r.Int("FONTCOLOR", &G::FontColor, 0);
  row.TCLeft = r.Int("TCLEFT", &G::TCLeft, -1);
  row.TCTop = r.Int("TCTOP", &G::TCTop, -1);
  row.TCRight = r.Int("TCRIGHT", &G::TCRight, -1);
  row.TCBottom = r.Int("TCBOTTOM", &G::TCBottom, -1);
  row.Transparency = r.Int("TRANSPARENCY", &G::Transparency, 0);
  row.GradientPercent = r.Int("GRADIENTPERCENT", &G::GradientPercent, 0);
  row.ImagePercent = r.Int("IMAGEPERCENT", &G::ImagePercent, 0);
  row.GradientData = r.Text("GRADIENTDATA", &G::GradientData, " ");
  // The stops are parsed into this row's own array even when the text is the parent's, so the two
  // rows share no array and a recolour shifts each of them.
  if (row.GradientData.size() >= 2) ParseGradientData(row.GradientData, *row.GradientArray);
  row.ShowFocus = r.Flag("SHOWFOCUS", &G::ShowFocus);
  row.FadingEnabled = r.Flag("FADINGENABLED", &G::FadingEnabled);
  row.FadingIterations = r.Int("FADINGITERATIONS", &G::FadingIterations, 5);
  row.GCol = r.Int("GCOL", &G::GCol, 0xFFFFFF);
  row.GSize = r.Size("GSIZE", &G::GSize);
  // The section's own count of states decides whether it has a hot state (else its parent row's,
  // else 3). The skin description does not hold a common section, so its inherited "STATES" would
  // be the default 4 for every one of them: a common section written with one state would get a
  // hot look from hot values it never wrote (its parent's, else the defaults, a white colour).
  row.States = r.Int("STATES", &G::States, 3);
  // The hot values are read whatever States says. With fewer than two states they stay in the
  // row's fields only, as FinishStates then takes the hot state from the normal one.
  row.HotFontColor = r.Int("HOTFONTCOLOR", &G::HotFontColor, 0);
  row.HotTCLeft = r.Int("HOTTCLEFT", &G::HotTCLeft, -1);
  row.HotTCTop = r.Int("HOTTCTOP", &G::HotTCTop, -1);
  row.HotTCRight = r.Int("HOTTCRIGHT", &G::HotTCRight, -1);
  row.HotTCBottom = r.Int("HOTTCBOTTOM", &G::HotTCBottom, -1);
  row.HGCol = r.Int("HGCOL", &G::HGCol, 0xFFFFFF);
  row.HGSize = r.Size("HGSIZE", &G::HGSize);
  row.HotColor = r.Int("HOTCOLOR", &G::HotColor, 0xFFFFFF);
  row.HotTransparency = r.Int("HOTTRANSPARENCY", &G::HotTransparency, 0);
  row.HotGradientPercent = r.Int("HOTGRADIENTPERCENT", &G::HotGradientPercent, 0);
  row.HotImagePercent = r.Int("HOTIMAGEPERCENT", &G::HotImagePercent, 0);
  row.HotGradientData = r.Text("HOTGRADIENTDATA", &G::HotGradientData, "");
  if (row.HotGradientData.size() >= 2) ParseGradientData(row.HotGradientData, *row.HotGradientArray);
  FinishStates(row);
  return row;
}

}  // namespace

// Fills the global values from one section, without inheritance. The folder path and the Active
// flag are not touched here.
void LoadGlobalInfo(TacSkinTables& tables, TMemIniFile& options, const TacVersionNoticeHook& onVersionNotice) {
  TsSkinData& skin = tables.LoadedSkin();
  const auto integer = [&](const char* key, Integer defaultValue) {
    return ReadSkinInteger(options, kGlobalInfoSection, key, defaultValue);
  };
  const auto strict = [&](const char* key, const char* defaultText) {
    // Narrowed to 16 bits like most of the sizes below: 70000 would be kept as 4464. The default
    // is given as text, which this reader takes in place of a number.
    return static_cast<SmallInt>(ReadStrictInteger(options, kGlobalInfoSection, key, defaultText));
  };
  skin.Version = ReadSkinVersion(options);
  skin.Author = options.ReadString(kGlobalInfoSection, "AUTHOR", "");
  skin.Description = options.ReadString(kGlobalInfoSection, "DESCRIPTION", "");
  skin.Shadow1Color = integer("SHADOW1COLOR", 0);
  skin.Shadow1Offset = strict("SHADOW1OFFSET", "0");
  skin.Shadow1Blur = strict("SHADOW1BLUR", "-1");
  skin.Shadow1Transparency = strict("SHADOW1TRANSPARENCY", "0");
  skin.BorderWidth = static_cast<SmallInt>(integer("BORDERWIDTH", 4));
  skin.TitleHeight = static_cast<SmallInt>(integer("TITLEHEIGHT", 30));
  skin.MaxTitleHeight = static_cast<SmallInt>(integer("MAXHEIGHT", 0));
  // A maximum of 0 means none was given, and the title height serves instead; TitleHeight must
  // therefore be read before this line.
  if (skin.MaxTitleHeight == 0) skin.MaxTitleHeight = skin.TitleHeight;
  // Without the key the offset is the system's frame width, so it can differ from one machine to
  // another.
  skin.FormOffset = static_cast<SmallInt>(integer("FORMOFFSET", GetSystemMetric(system_metric::CxFrame)));
  skin.AlignOffset = static_cast<SmallInt>(integer("ALIGNOFFSET", 0));
  skin.CenterOffset = static_cast<SmallInt>(integer("CENTEROFFSET", 0));
  skin.BorderMode = static_cast<SmallInt>(integer("BORDERMODE", 0));
  skin.BorderColor = integer("BORDERCOLOR", 0);
  skin.BISpace = static_cast<SmallInt>(integer("BISPACE", 0));
  skin.ButtonIconVAlign = static_cast<SmallInt>(integer("BIVALIGN", 0));
  skin.BIRight = static_cast<SmallInt>(integer("BIRIGHT", 0));
  skin.BILeft = static_cast<SmallInt>(integer("BILEFT", 0));
  skin.BITop = static_cast<SmallInt>(integer("BITOP", 0));
  skin.BIKeepHue = static_cast<SmallInt>(integer("BIKEEPHUE", 0));
  skin.CloseButtonGlow = strict("BICONCLOSEGLOW", "0");
  skin.CloseButtonGlowMargin = strict("BICONCLOSEGLOWMARGIN", "0");
  skin.MaxButtonGlow = strict("BICONMAXGLOW", "0");
  skin.MaxButtonGlowMargin = strict("BICONMAXGLOWMARGIN", "0");
  skin.MinButtonGlow = strict("BICONMINGLOW", "0");
  skin.MinButtonGlowMargin = strict("BICONMINGLOWMARGIN", "0");
  skin.AeroBlur = integer("AEROBLUR", 0) != 0;
  skin.ExtendedShadowColour = integer("EXTSHADOW", 0);
  // Called last, so that the hook finds all the global values in place; it may be left empty.
  if (onVersionNotice) onVersionNotice(tables);
}

void LoadSections(TacSkinTables& tables, TMemIniFile& options) {
  TsGeneralDataArray& table = tables.SectionTable();
  // Emptied before the count is checked, so a description with too many sections leaves an empty
  // table and not the rows of an earlier skin.
  table.clear();
  TStringList names;
  options.ReadSections(names);
  if (names.Count() > kMaxSkinSections)
    throw Exception(Format("The skin has more than %d sections", {kMaxSkinSections}));
  // One reader of each kind serves all the rows. A gradient reader made anew for each row would
  // parse an inherited text again every time, and the rows would no longer share its stops.
  TacInheritedReader inherited(options);
  TGradientReader gradients;
  for (Integer i = 0; i < names.Count(); ++i)
    table.push_back(ReadSection(options, inherited, gradients, names.Strings(i)));
}

// Adds what the skin does not define itself: a section already in the table wins over the common
// one of the same name. An empty text adds nothing.
void AddCommonSections(TacSkinTables& tables, const AnsiString& commonSections) {
  if (commonSections.empty()) return;
  TsGeneralDataArray& table = tables.SectionTable();
  for (const TacIniTextSection& section : SplitIniSections(SplitTextLines(commonSections))) {
    bool present = false;
    // Rows added in earlier rounds are searched too, so the second of two common sections with one
    // name is dropped. The names are compared as written, case included.
    for (const TsGeneralData& row : table) present = present || row.SectionName == section.Name;
    if (present) continue;
    // Tested only when a row is about to be added: with the table full, common sections that are
    // already present still pass without an exception.
    if (table.size() >= static_cast<std::size_t>(kMaxSkinSections))
      throw Exception(Format("The skin has more than %d sections", {kMaxSkinSections}));
    // The new row is complete before push_back runs, so the pointer to its parent is no longer in
    // use when the table may move to larger memory.
    table.push_back(ReadCommonSection(section, table));
  }
}

}  // namespace tervane
