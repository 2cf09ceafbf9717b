#pragma once
// The other library's virtual tree, apart from any window: its header paint record, the header
// events the handler installs, and the colours and switches it reaches through the tree's
// published properties by name (platform/classes/PublishedProperties.h). A property the tree does
// not publish is skipped and never written, so a class that publishes none is left as it was.
// Portable: tested natively with fake tree classes.
//
// Properties, on the tree unless said otherwise: "Header" (object: "Options" set with "hoVisible"
// and "hoOwnerDraw", "Height", "Color", "Font" object with its "Color", "SortDirection"),
// "VETColors" (object: "CompressedTextColor", "FileTextColor", "FolderTextColor"),
// "PaintInfoColumn" (object: "Color", "Style"), "Themed", and the events "OnAdvancedHeaderDraw"
// and "OnHeaderDrawQueryElements"; a column object has "Text" and "Options" (with "coWrapCaption").
//
// The header paint record is laid out by the tree: a canvas and a column pointer, the paint and
// text rectangles, the hot and pressed bytes, the sort-arrow byte and, unaligned, the sort arrow's
// x. Its offsets follow the pointer size (0, 4, 8, 24, 40, 41, 44, 55 with 4-byte pointers).

#include <array>
#include <cstddef>

#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Geometry.h"
#include "platform/core/Types.h"
#include "platform/graphics/Colors.h"

namespace tervane {

// ---- the header paint record ----------------------------------------------------------------------

namespace header_paint_record {
constexpr std::size_t kCanvas = 0;
constexpr std::size_t kColumn = sizeof(void*);
constexpr std::size_t kPaintRect = 2 * sizeof(void*);
constexpr std::size_t kTextRect = kPaintRect + 16;
constexpr std::size_t kHot = kTextRect + 16;
constexpr std::size_t kPressed = kHot + 1;
constexpr std::size_t kShowSortArrow = kHot + 4;
constexpr std::size_t kSortArrowX = kHot + 15;
constexpr std::size_t kSize = kSortArrowX + 4;
}  // namespace header_paint_record

#if defined(__i386__) || defined(_M_IX86)
static_assert(header_paint_record::kColumn == 4 && header_paint_record::kPaintRect == 8 &&
              header_paint_record::kTextRect == 24 && header_paint_record::kHot == 40 &&
              header_paint_record::kPressed == 41 && header_paint_record::kShowSortArrow == 44 &&
              header_paint_record::kSortArrowX == 55);
#endif

// The fields of a header paint record that the handler reads. Canvas is the tree's canvas object
// (its handle is the target DC); Column is null for the area right of the last column.
struct TacHeaderPaintInfo {
  TObject* Canvas = nullptr;
  TObject* Column = nullptr;
  TRect PaintRect;
  TRect TextRect;
  bool Hot = false;
  bool Pressed = false;
  bool ShowSortArrow = false;
  Integer SortArrowX = 0;
};

using TacHeaderPaintRecord = std::array<Byte, header_paint_record::kSize>;

TacHeaderPaintInfo ReadHeaderPaintRecord(const void* record);
// A record as the tree lays it out (bytes it leaves to itself are 0).
TacHeaderPaintRecord PackHeaderPaintRecord(const TacHeaderPaintInfo& info);

// Header elements, the third argument of the paint event: the item background; the caption laid
// out with the column's options; the sort arrow; the plain caption. The query answers all four.
constexpr Integer kHeaderItemBackground = 0x01;
constexpr Integer kHeaderOptionsCaption = 0x02;
constexpr Integer kHeaderSortArrow = 0x08;
constexpr Integer kHeaderPlainCaption = 0x10;
constexpr Integer kHeaderAllElements = 0x1B;

// The events the handler gives the tree: (sender, the record, the elements to paint) and
// (sender, the record, the elements the application paints, by reference).
using TacHeaderPaintEvent = TDelegate<void(TObject* sender, const void* record, Integer elements)>;
using TacHeaderQueryEvent = TDelegate<void(TObject* sender, const void* record, Integer& elements)>;
constexpr const char* kHeaderPaintEventName = "OnAdvancedHeaderDraw";
constexpr const char* kHeaderQueryEventName = "OnHeaderDrawQueryElements";

// The look of a header element: pressed 2, else hot 1, else normal 0.
Integer HeaderElementState(const TacHeaderPaintInfo& info);
// The text flags of a caption: plain (0) unless the elements ask for the laid-out caption, which
// breaks words with "coWrapCaption" in the column's options and stays on one line otherwise.
LongWord HeaderCaptionFlags(bool laidOut, bool wrapCaption);

// ---- the tree's properties --------------------------------------------------------------------------

// The tree's "Header" object, null when it has none.
TObject* TreeHeader(TObject* tree);
// The header's visible height: its "Height" when its "Options" hold "hoVisible", else 0.
Integer VisibleHeaderHeight(TObject* tree);
// A column's caption ("Text", empty when missing) and whether it wraps ("coWrapCaption").
AnsiString ColumnCaption(TObject* column);
bool ColumnWrapsCaption(TObject* column);
// The header's sort direction (0 ascending), 0 without a header.
Integer HeaderSortDirection(TObject* tree);

// What a skin gives a virtual tree.
struct TacVirtualTreeSkinColours {
  TColor ItemText = 0;      // the handler's section's FONTCOLOR: the three item text colours
  TColor InfoColumn = 0;    // GlobalColor
  TColor Header = 0;        // GlobalHotColor
  TColor HeaderText = 0;    // GlobalTextColor
};

// Installs the handler's events into those the application left unassigned (the query only with
// the paint event), puts "hoOwnerDraw" into the header's options, and answers which of the two it
// installed. An event that is missing, of another type or assigned stops the whole step.
struct TacInstalledHeaderEvents {
  bool Paint = false;
  bool Query = false;
};
TacInstalledHeaderEvents InstallHeaderEvents(TObject* tree, const TacHeaderPaintEvent& paint,
                                             const TacHeaderQueryEvent& query);
// Clears the events the handler installed; the application's own stay.
void ClearHeaderEvents(TObject* tree, const TacInstalledHeaderEvents& installed);

// A virtual tree's look as it was before skinning, given back when the skin goes.
class TacVirtualTreeSavedLook {
 public:
  // `SaveStdParams`: the three item text colours, whether the header is owner-drawn, and the
  // information column's colour and style, the header's colours and the "Themed" switch (which
  // the skin changes too, and which the application may have set otherwise than the defaults).
  void Save(TObject* tree);
  // `SetSkinParams`: the item text colours; with an information column its colour and style, the
  // header's colours, and "Themed" off. Answers whether the information column's look was set
  // (the window is then repainted whole).
  static bool Apply(TObject* tree, const TacVirtualTreeSkinColours& colours);
  // `RestoreStdParams`: what Save read, back.
  void Restore(TObject* tree) const;

  TColor CompressedTextColor = 0;
  TColor FileTextColor = 0;
  TColor FolderTextColor = 0;
  bool HeaderOwnerDraw = false;
  TColor InfoColumnColor = clBtnFace;
  Integer InfoColumnStyle = 0;
  TColor HeaderColor = clBtnFace;
  TColor HeaderFontColor = clBtnText;
  Integer Themed = 1;
};

}  // namespace tervane
