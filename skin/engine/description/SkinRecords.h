#pragma once
// The records of a loaded skin: one row per image (`TsMaskData`, `ImageTable`), per large JPEG
// texture (`TsPatternData`, `PatternTable`) and per skin section (`TsGeneralData`,
// `SectionTable`), the skin's global values (`TsSkinData`, `LoadedSkin`) and the indexes the
// painters use most (`CommonIndexes`). Tables are indexed from 0; an index below 0 means none.
//
// The widths the records keep (16-bit counts and borders, 8-bit kinds and sizes) are those of
// the skin format: values beyond them wrap as the format's own readers would.

#include <array>
#include <memory>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/description/SkinSharedText.h"
#include "skin/engine/pixels/Gradients.h"

namespace tervane {

class TacSkinTables;
class TacSkinNameIndex;

// The section of a skin's global values.
constexpr const char* kGlobalInfoSection = "GLOBALINFO";

// Image kinds.
enum : Byte {
  ikBorderMask = 0,  // 9-slice mask
  ikTexture = 1,
  ikPlainImage = 2,
  // 3 and 4: as an external image value says; their meaning is the painters'.
};

// Results of the corner scan.
enum : SmallInt {
  ckNone = 0,          // no corner holds the key colour
  ckKeyColour = 1,     // a corner of the first state image holds 0xFF00FF
  ckHugeButton = 2,    // the mask "BORDERSMASK" of section "BUTTON_HUGE"
};

// One image of the skin, a row of `ImageTable`.
struct TsMaskData {
  std::unique_ptr<TDib> Image;  // its own 32-bit bitmap, or null when cut from the master bitmap
  AnsiString SectionName;
  AnsiString KeyName;
  TRect SourceRect;            // inside Image, or inside the master bitmap
  SmallInt FrameCount = 0;     // state images side by side
  SmallInt MaskLayout = 0;     // n: the rectangle holds n + 1 bands, the image and its masks
  SmallInt BorderWidth = 0;    // common border width of a 9-slice mask
  SmallInt DrawMode = 0;       // drawing flags for the painters
  Byte ImageKind = ikBorderMask;
  TacSkinTables* OwnerManager = nullptr;
  SmallInt BorderLeft = 0;
  SmallInt BorderTop = 0;
  SmallInt BorderRight = 0;
  SmallInt BorderBottom = 0;
  SmallInt CornerKeyColour = ckNone;
};
using TsMaskArray = std::vector<TsMaskData>;

// A JPEG kept compressed: painters decode it (DecodeJpeg) or hand the bytes to a picture.
struct TacJpegData {
  std::vector<Byte> Bytes;
  Integer Width = 0;
  Integer Height = 0;
};

// One large JPEG texture, a row of `PatternTable`; both names upper case.
struct TsPatternData {
  TacJpegData Image;
  AnsiString SectionName;
  AnsiString KeyName;
};
using TsPatternArray = std::vector<TsPatternData>;

// The look of one state of a section. The gradient text and array are shared with the section row
// that made it (a hue shift of the row's array is the state's too), and with every row that
// inherits the same text: a recolour shifts each array once.
struct TsGenState {
  TColor Color = 0;
  TColor FontColor = 0;
  TColor TCLeft = -1;  // text contours: -1 none
  TColor TCTop = -1;
  TColor TCRight = -1;
  TColor TCBottom = -1;
  Integer GradientPercent = 0;
  TacSharedText GradientData;
  std::shared_ptr<TsGradArray> GradientArray = std::make_shared<TsGradArray>();
  Integer ImagePercent = 0;
  TColor GCol = 0;
  Byte GSize = 0;
  Integer Transparency = 0;
};

enum : int { StateNormal = 0, StateHot = 1 };
using TsProps = std::array<TsGenState, 2>;

// One skin section, a row of `SectionTable`.
struct TsGeneralData {
  AnsiString ParentClass;
  AnsiString SectionName;
  Integer States = 0;
  TsProps StateProps;

  bool GiveOwnFont = false;
  bool ReservedBoolean = false;
  bool ShowFocus = false;

  Integer Glow = 0;
  Integer GlowMargin = 0;

  // Cached image indexes (-1 none).
  Integer BordersMaskIndex = -1;
  Integer TopLeftImageIndex = -1;
  Integer TopRightImageIndex = -1;
  Integer BottomLeftImageIndex = -1;
  Integer BottomRightImageIndex = -1;
  Integer PatternIndex = -1;

  // The normal values as read.
  TColor Color = 0;
  Integer Transparency = 0;
  Integer GradientPercent = 0;
  TacSharedText GradientData;
  std::shared_ptr<TsGradArray> GradientArray = std::make_shared<TsGradArray>();
  Integer ImagePercent = 0;
  TColor FontColor = 0;
  TColor TCLeft = -1;
  TColor TCTop = -1;
  TColor TCRight = -1;
  TColor TCBottom = -1;

  // The hot values as read (left empty when States is below 2).
  TColor HotColor = 0;
  Integer HotTransparency = 0;
  Integer HotGradientPercent = 0;
  TacSharedText HotGradientData;
  std::shared_ptr<TsGradArray> HotGradientArray = std::make_shared<TsGradArray>();
  Integer HotImagePercent = 0;
  TColor HotFontColor = 0;
  TColor HotTCLeft = -1;
  TColor HotTCTop = -1;
  TColor HotTCRight = -1;
  TColor HotTCBottom = -1;

  bool FadingEnabled = false;
  Integer FadingIterations = 0;
  TColor HGCol = 0;
  TColor GCol = 0;
  Byte HGSize = 0;
  Byte GSize = 0;
};
using TsGeneralDataArray = std::vector<TsGeneralData>;

// The global values of a skin (section "GLOBALINFO").
struct TsSkinData {
  AnsiString SkinFolderPath;  // set by the loader; empty for a stored skin
  bool Active = false;        // set while the skin is applied
  double Version = 0;
  AnsiString Author;
  AnsiString Description;
  TColor Shadow1Color = 0;
  SmallInt Shadow1Offset = 0;
  SmallInt Shadow1Blur = -1;
  SmallInt Shadow1Transparency = 0;
  SmallInt BorderWidth = 4;  // extended-border width
  SmallInt TitleHeight = 30;
  SmallInt MaxTitleHeight = 0;
  SmallInt FormOffset = 0;
  SmallInt AlignOffset = 0;
  SmallInt CenterOffset = 0;
  SmallInt BorderMode = 0;
  TColor BorderColor = 0;
  SmallInt BISpace = 0;
  SmallInt ButtonIconVAlign = 0;
  SmallInt BIRight = 0;
  SmallInt BILeft = 0;
  SmallInt BITop = 0;
  SmallInt BIKeepHue = 0;
  SmallInt CloseButtonGlow = 0;
  SmallInt CloseButtonGlowMargin = 0;
  SmallInt MaxButtonGlow = 0;
  SmallInt MaxButtonGlowMargin = 0;
  SmallInt MinButtonGlow = 0;
  SmallInt MinButtonGlowMargin = 0;
  bool AeroBlur = false;
  TColor ExtendedShadowColour = 0;
};

// Indexes the scroll bars, tabs, check boxes, combo boxes and grips read after every load; -1
// none.
struct TacCommonIndexes {
  SmallInt GlobalInfo = -1;
  SmallInt ExtBorderImage = -1;
  std::array<SmallInt, 4> TabSections{-1, -1, -1, -1};  // TABTOP, TABBOTTOM, TABLEFT, TABRIGHT
  std::array<SmallInt, 4> TabMasks{-1, -1, -1, -1};
  // SCROLLBTNTOP, SCROLLBTNBOTTOM, SCROLLBTNLEFT, SCROLLBTNRIGHT
  std::array<SmallInt, 4> ScrollBtnSections{-1, -1, -1, -1};
  std::array<SmallInt, 4> ScrollBtnMasks{-1, -1, -1, -1};
  std::array<SmallInt, 4> ScrollBtnPatterns{-1, -1, -1, -1};
  std::array<SmallInt, 4> ScrollBtnHotPatterns{-1, -1, -1, -1};
  std::array<SmallInt, 4> ScrollBtnGlyphs{-1, -1, -1, -1};
  std::array<SmallInt, 2> SliderSections{-1, -1};  // SCROLLSLIDERV, SCROLLSLIDERH
  std::array<SmallInt, 2> SliderMasks{-1, -1};
  std::array<SmallInt, 2> SliderGlyphs{-1, -1};
  SmallInt SliderHorzPattern = -1;
  SmallInt SliderHorzHotPattern = -1;
  SmallInt SliderVertPattern = -1;
  SmallInt SliderVertHotPattern = -1;
  // SCROLLBAR1H, SCROLLBAR1V, SCROLLBAR2H, SCROLLBAR2V
  std::array<SmallInt, 4> ScrollBarSections{-1, -1, -1, -1};
  std::array<SmallInt, 4> ScrollBarMasks{-1, -1, -1, -1};
  std::array<SmallInt, 4> ScrollBarPatterns{-1, -1, -1, -1};
  std::array<SmallInt, 4> ScrollBarHotPatterns{-1, -1, -1, -1};
  // BOXCHECKED, BOXUNCHECKED, BOXGRAYED, RADIOCHECKED, RADIOUNCHECKED, RADIOGRAYED, SMALLCHECKED,
  // SMALLUNCHECKED, SMALLGRAYED
  std::array<SmallInt, 9> CheckImages{-1, -1, -1, -1, -1, -1, -1, -1, -1};
  Integer ComboBtnSection = -1;
  Integer ComboBtnMask = -1;
  Integer ComboBtnPattern = -1;
  Integer ComboBtnHotPattern = -1;
  Integer ComboGlyphImage = -1;
  Integer GripImage = -1;
  Integer GripHorzImage = -1;
  Integer GripVertImage = -1;
  Integer WebButtonSection = -1;
};

// The extended-border shadow of a form: its size on each side and the images for an active and
// an inactive form (empty while extended borders are off).
struct TacShadowTemplates {
  TRect ShadowMargins;  // Left, Top, Right, Bottom: sizes, not coordinates
  std::unique_ptr<TDib> ActiveShadowTemplate;
  std::unique_ptr<TDib> InactiveShadowTemplate;
};

// Everything one load fills.
// Limits of one skin's tables, far above any real skin (a few hundred of each): a description is
// input, and each row costs memory and load time. A skin beyond them fails to load.
constexpr Integer kMaxSkinSections = 16384;
constexpr Integer kMaxSkinImages = 16384;  // image table rows, and large textures apart

struct TacSkinTableSet {
  TsGeneralDataArray SectionTable;
  TsMaskArray ImageTable;
  TsPatternArray PatternTable;
  std::unique_ptr<TDib> MasterBitmap = std::make_unique<TDib>();
  std::unique_ptr<TsSkinData> LoadedSkin = std::make_unique<TsSkinData>();
  TacCommonIndexes CommonIndexes;
  TacShadowTemplates Shadows;
  // The names' first rows (SkinNameIndex.h), made by the first lookup that needs them; a cache,
  // hence changed through const tables. Unguarded: the tables are read on the main thread only.
  mutable std::shared_ptr<const TacSkinNameIndex> NameIndex;
};

// Frame sizes of a skin image: one state image's width (FrameCount 0 gives 0) and height
// (MaskLayout -1 gives 0, n gives the height div n + 1).
Integer MaskFrameWidth(const TsMaskData& mask);
Integer MaskFrameHeight(const TsMaskData& mask);

}  // namespace tervane
