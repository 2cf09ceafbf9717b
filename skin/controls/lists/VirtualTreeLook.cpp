/*
 * Reaches a virtual tree through byte offsets in its header paint record and through published
 * properties found by name, so the tree's class need not be known here. Save has to run before
 * InstallHeaderEvents and Apply, because both change what it reads. When the skin goes,
 * ClearHeaderEvents needs the flags InstallHeaderEvents returned, and Restore puts the saved
 * values back, among them the owner-draw option, which ClearHeaderEvents leaves as it is.
 */
#include "skin/controls/lists/VirtualTreeLook.h"

#include <algorithm>
#include <typeinfo>

#include "platform/classes/PublishedProperties.h"
#include "platform/core/Unaligned.h"
#include "skin/engine/utilities/SkinProperties.h"

namespace tervane {

namespace virtual_tree_look {

constexpr LongWord kVCenter = 0x04, kSingleLine = 0x20, kWordBreak = 0x10, kEndEllipsis = 0x8000;

// Four 4-byte fields in the order left, top, right, bottom, copied out unaligned because the
// address comes from a record that promises no alignment.
TRect ReadRect(const void* at) {
  return {ReadUnaligned<Integer>(OffsetPtr(at, 0)), ReadUnaligned<Integer>(OffsetPtr(at, 4)),
          ReadUnaligned<Integer>(OffsetPtr(at, 8)), ReadUnaligned<Integer>(OffsetPtr(at, 12))};
}

void WriteRect(void* at, const TRect& rect) {
  WriteUnaligned(OffsetPtr(at, 0), static_cast<Integer>(rect.Left));
  WriteUnaligned(OffsetPtr(at, 4), static_cast<Integer>(rect.Top));
  WriteUnaligned(OffsetPtr(at, 8), static_cast<Integer>(rect.Right));
  WriteUnaligned(OffsetPtr(at, 12), static_cast<Integer>(rect.Bottom));
}

// The object a property holds, null when the property is missing or empty.
TObject* Child(TObject* object, std::string_view name) {
  return HasPublishedProperty(object, name) ? GetObjectPropertyByName(object, name) : nullptr;
}

// An ordinal property, or `otherwise` when the object lacks it.
Integer Ordinal(TObject* object, std::string_view name, Integer otherwise) {
  return HasPublishedProperty(object, name) ? GetOrdPropertyByName(object, name) : otherwise;
}

// An event property of exactly the delegate type the handler gives.
bool EventOfType(TObject* tree, std::string_view name, const std::type_info& type) {
  // The event's type must equal the given one exactly, since a delegate of another signature could
  // not be stored in it or called through it. A missing property or one that is no event answers
  // false.
  const TPropertyInfo* property = GetPropInfo(tree, name);
  return property && property->Kind() == pkEvent && property->EventType() && *property->EventType() == type;
}

constexpr const char* kVetColours = "VETColors";
constexpr const char* kInfoColumn = "PaintInfoColumn";
constexpr const char* kOptions = "Options";
constexpr const char* kOwnerDraw = "hoOwnerDraw";

}  // namespace virtual_tree_look

// A null record gives the defaults, with no canvas or column and the flags false. Each offset
// builds on the pointer size: with 8-byte pointers the rectangles lie at 16 and 32, the flag bytes
// at 48, 49 and 52, and SortArrowX at 63.
TacHeaderPaintInfo ReadHeaderPaintRecord(const void* record) {
  using namespace header_paint_record;
  TacHeaderPaintInfo info;
  if (!record) return info;
  info.Canvas = ReadUnaligned<TObject*>(OffsetPtr(record, kCanvas));
  info.Column = ReadUnaligned<TObject*>(OffsetPtr(record, kColumn));
  info.PaintRect = virtual_tree_look::ReadRect(OffsetPtr(record, kPaintRect));
  info.TextRect = virtual_tree_look::ReadRect(OffsetPtr(record, kTextRect));
  info.Hot = ReadUnaligned<Byte>(OffsetPtr(record, kHot)) != 0;
  info.Pressed = ReadUnaligned<Byte>(OffsetPtr(record, kPressed)) != 0;
  info.ShowSortArrow = ReadUnaligned<Byte>(OffsetPtr(record, kShowSortArrow)) != 0;
  info.SortArrowX = ReadUnaligned<Integer>(OffsetPtr(record, kSortArrowX));
  return info;
}

TacHeaderPaintRecord PackHeaderPaintRecord(const TacHeaderPaintInfo& info) {
  using namespace header_paint_record;
  // Zeroed first, so that the gaps, such as the two bytes between the pressed and the sort-arrow
  // byte, hold 0. The writes below must use the same offsets and widths as ReadHeaderPaintRecord.
  TacHeaderPaintRecord record{};
  void* at = record.data();
  WriteUnaligned(OffsetPtr(at, kCanvas), info.Canvas);
  WriteUnaligned(OffsetPtr(at, kColumn), info.Column);
  virtual_tree_look::WriteRect(OffsetPtr(at, kPaintRect), info.PaintRect);
  virtual_tree_look::WriteRect(OffsetPtr(at, kTextRect), info.TextRect);
  WriteUnaligned(OffsetPtr(at, kHot), static_cast<Byte>(info.Hot));
  WriteUnaligned(OffsetPtr(at, kPressed), static_cast<Byte>(info.Pressed));
  WriteUnaligned(OffsetPtr(at, kShowSortArrow), static_cast<Byte>(info.ShowSortArrow));
  WriteUnaligned(OffsetPtr(at, kSortArrowX), static_cast<Integer>(info.SortArrowX));
  return record;
}

Integer HeaderElementState(const TacHeaderPaintInfo& info) { return info.Pressed ? 2 : info.Hot ? 1 : 0; }

LongWord HeaderCaptionFlags(bool laidOut, bool wrapCaption) {
  using namespace virtual_tree_look;
  if (!laidOut) return 0;
  // A caption on one line gets 0x8024 and a wrapped one 0x8014.
  return kVCenter | kEndEllipsis | (wrapCaption ? kWordBreak : kSingleLine);
}

TObject* TreeHeader(TObject* tree) { return virtual_tree_look::Child(tree, "Header"); }

Integer VisibleHeaderHeight(TObject* tree) {
  TObject* header = TreeHeader(tree);
  if (!header || !SetPropertyContains(header, virtual_tree_look::kOptions, "hoVisible")) return 0;
  // A missing or negative "Height" counts as 0, so the answer is never below 0.
  return std::max<Integer>(0, virtual_tree_look::Ordinal(header, "Height", 0));
}

AnsiString ColumnCaption(TObject* column) {
  const TPropertyInfo* property = GetPropInfo(column, "Text");
  // The kind is checked before the value is read, so a "Text" property that is not a string gives
  // an empty caption.
  return property && property->Kind() == pkString ? property->GetString(*column) : AnsiString();
}

bool ColumnWrapsCaption(TObject* column) {
  return SetPropertyContains(column, virtual_tree_look::kOptions, "coWrapCaption");
}

Integer HeaderSortDirection(TObject* tree) {
  // The header goes on without a null test, so the answer 0 for a tree without one rests on
  // HasPublishedProperty refusing a null object.
  return virtual_tree_look::Ordinal(TreeHeader(tree), "SortDirection", 0);
}

TacInstalledHeaderEvents InstallHeaderEvents(TObject* tree, const TacHeaderPaintEvent& paint,
                                             const TacHeaderQueryEvent& query) {
  using namespace virtual_tree_look;
  TacInstalledHeaderEvents installed;
  // The paint event decides the rest: if it is missing, of another type or already assigned, the
  // tree is left untouched and both flags stay false.
  if (!EventOfType(tree, kHeaderPaintEventName, typeid(TacHeaderPaintEvent)) ||
      IsEventAssigned(*tree, kHeaderPaintEventName))
    return installed;
  SetEventProp(*tree, kHeaderPaintEventName, paint);
  installed.Paint = true;
  // A query event the application assigned is kept, and Query then stays false so that
  // ClearHeaderEvents will not clear it.
  if (EventOfType(tree, kHeaderQueryEventName, typeid(TacHeaderQueryEvent)) &&
      !IsEventAssigned(*tree, kHeaderQueryEventName)) {
    SetEventProp(*tree, kHeaderQueryEventName, query);
    installed.Query = true;
  }
  // Owner drawing depends only on the tree publishing the query event, so it is switched on even
  // when the application's own query handler stays in place.
  if (HasPublishedProperty(tree, kHeaderQueryEventName))
    if (TObject* header = TreeHeader(tree)) ChangeSetPropertyElement(header, kOptions, kOwnerDraw, true);
  return installed;
}

// The flags must be those InstallHeaderEvents returned for this same tree. Type and assignment are
// tested again, so an event that has been cleared in the meantime is skipped.
void ClearHeaderEvents(TObject* tree, const TacInstalledHeaderEvents& installed) {
  using namespace virtual_tree_look;
  // Only the handler's own: an application's header painting outlives the skin.
  if (installed.Paint && EventOfType(tree, kHeaderPaintEventName, typeid(TacHeaderPaintEvent)) &&
      IsEventAssigned(*tree, kHeaderPaintEventName))
    ClearEventProp(*tree, kHeaderPaintEventName);
  if (installed.Query && EventOfType(tree, kHeaderQueryEventName, typeid(TacHeaderQueryEvent)) &&
      IsEventAssigned(*tree, kHeaderQueryEventName))
    ClearEventProp(*tree, kHeaderQueryEventName);
}

// A property missing from an object that exists is saved as the fallback given here, while a
// missing object leaves its fields as they were. Calling this on a tree that is already skinned
// would store the skin's colours as the original ones.
void TacVirtualTreeSavedLook::Save(TObject* tree) {
  using namespace virtual_tree_look;
  if (TObject* colours = Child(tree, kVetColours)) {
    CompressedTextColor = Ordinal(colours, "CompressedTextColor", 0);
    FileTextColor = Ordinal(colours, "FileTextColor", 0);
    FolderTextColor = Ordinal(colours, "FolderTextColor", 0);
  }
  TObject* header = TreeHeader(tree);
  if (header) {
    HeaderOwnerDraw = SetPropertyContains(header, kOptions, kOwnerDraw);
    HeaderColor = Ordinal(header, "Color", clBtnFace);
    HeaderFontColor = Ordinal(Child(header, "Font"), "Color", clBtnText);
  }
  if (TObject* column = Child(tree, kInfoColumn)) {
    InfoColumnColor = Ordinal(column, "Color", clBtnFace);
    InfoColumnStyle = Ordinal(column, "Style", 0);
  }
  Themed = Ordinal(tree, "Themed", 1);
}

// The item text colours are set on their own; the rest depends on the information column. Without
// that column the header colours and "Themed" stay as they are, and the answer is false.
bool TacVirtualTreeSavedLook::Apply(TObject* tree, const TacVirtualTreeSkinColours& colours) {
  using namespace virtual_tree_look;
  if (TObject* vet = Child(tree, kVetColours)) {
    SetOrdPropertyByName(vet, "CompressedTextColor", colours.ItemText);
    SetOrdPropertyByName(vet, "FileTextColor", colours.ItemText);
    SetOrdPropertyByName(vet, "FolderTextColor", colours.ItemText);
  }
  TObject* column = Child(tree, kInfoColumn);
  if (!column) return false;
  SetOrdPropertyByName(column, "Color", colours.InfoColumn);
  SetOrdPropertyByName(column, "Style", 1);
  bool repaint = false;
  if (TObject* header = TreeHeader(tree)) {
    SetOrdPropertyByName(header, "Color", colours.Header);
    if (TObject* font = Child(header, "Font")) SetOrdPropertyByName(font, "Color", colours.HeaderText);
    // Set only here, so the answer is true just when the tree has both an information column and a
    // header.
    repaint = true;
  }
  SetOrdPropertyByName(tree, "Themed", 0);
  return repaint;
}

void TacVirtualTreeSavedLook::Restore(TObject* tree) const {
  using namespace virtual_tree_look;
  if (TObject* vet = Child(tree, kVetColours)) {
    SetOrdPropertyByName(vet, "CompressedTextColor", CompressedTextColor);
    SetOrdPropertyByName(vet, "FileTextColor", FileTextColor);
    SetOrdPropertyByName(vet, "FolderTextColor", FolderTextColor);
  }
  TObject* header = TreeHeader(tree);
  // Done before the test for the information column, because InstallHeaderEvents turns owner
  // drawing on whether or not the tree has that column.
  if (header) ChangeSetPropertyElement(header, kOptions, kOwnerDraw, HeaderOwnerDraw);
  TObject* column = Child(tree, kInfoColumn);
  // Apply stops at the same point, so without the column there is nothing further to give back.
  if (!column) return;
  SetOrdPropertyByName(tree, "Themed", Themed);
  SetOrdPropertyByName(column, "Color", InfoColumnColor);
  SetOrdPropertyByName(column, "Style", InfoColumnStyle);
  if (header) {
    SetOrdPropertyByName(header, "Color", HeaderColor);
    if (TObject* font = Child(header, "Font")) SetOrdPropertyByName(font, "Color", HeaderFontColor);
  }
}

}  // namespace tervane
