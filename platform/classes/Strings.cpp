/*
 * Implements an editable list of strings with attached objects, in two layers. The base class
 * builds adding, searching, name and value lines, text and delimited forms, comparison and stream
 * transfer on a few virtual primitives such as Count, Get, Insert, Delete and Clear. TStringList
 * supplies those primitives over a vector of items and adds sorting, binary search, duplicate
 * rules and object ownership. Its edits run between Changing and Changed, which stay silent while
 * the update count is above zero, so compound operations open a TStringsUpdate to report one
 * change. Searches in a sorted list depend on Sort, Find and AddObject all ordering by the same
 * CompareStrings.
 */
#include "platform/classes/Strings.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "platform/classes/Streams.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {

// The index after the character at `i`: a double-byte character is stepped over whole, so its
// trail byte is never taken for a separator.
std::size_t NextChar(const AnsiString& text, std::size_t i) {
  // A lead byte that is the last byte of the text counts as a single character, so the result
  // never goes beyond text.size().
  return IsDBCSLeadByte(code_page::Acp, static_cast<Byte>(text[i])) && i + 1 < text.size() ? i + 2 : i + 1;
}

std::size_t FindChar(const AnsiString& text, char c) {
  for (std::size_t i = 0; i < text.size(); i = NextChar(text, i))
    if (text[i] == c) return i;
  return AnsiString::npos;
}

// Covers the space and all control characters, including tab, CR, LF and NUL. The cast matters
// where char is signed: without it, bytes from 0x80 up would be negative and count as blanks.
bool IsBlank(char c) { return static_cast<Byte>(c) <= ' '; }

bool NeedsQuotes(const AnsiString& s, char delimiter, char quoteChar) {
  // An empty item has to be written as a pair of quotes: a list holding one empty line would
  // otherwise join to an empty text, which splits back into no lines at all.
  if (s.empty()) return true;
  for (std::size_t i = 0; i < s.size(); i = NextChar(s, i))
    if (IsBlank(s[i]) || s[i] == delimiter || s[i] == quoteChar) return true;
  return false;
}

// Wraps the item in quotes and doubles each quote inside, which ExtractQuoted undoes: with a
// double quote as quoteChar, a"b becomes "a""b".
AnsiString Quoted(const AnsiString& s, char quoteChar) {
  AnsiString result(1, quoteChar);
  for (std::size_t i = 0; i < s.size();) {
    std::size_t next = NextChar(s, i);
    result.append(s, i, next - i);
    // Only a single-byte character can be a quote, so a double-byte character is copied whole and
    // never doubled.
    if (next == i + 1 && s[i] == quoteChar) result += quoteChar;
    i = next;
  }
  result += quoteChar;
  return result;
}

// Reads a quoted item starting at text[pos] (the opening quote) and leaves `pos` after the closing
// quote; a doubled quote stands for one. An unclosed item runs to the end of the text.
AnsiString ExtractQuoted(const AnsiString& text, std::size_t& pos, char quoteChar) {
  // For the text "a""b",c with pos 0, the pair at indexes 2 and 3 adds one quote, the quote at 5
  // closes the item, and pos ends at 6, on the comma; the item is a"b.
  AnsiString item;
  std::size_t i = pos + 1;
  while (i < text.size()) {
    if (text[i] == quoteChar) {
      if (i + 1 < text.size() && text[i + 1] == quoteChar) {
        item += quoteChar;
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    std::size_t next = NextChar(text, i);
    item.append(text, i, next - i);
    i = next;
  }
  pos = i;
  return item;
}

}  // namespace

// ---- TStrings ----------------------------------------------------------------------------------

Integer TStrings::Add(const AnsiString& s) {
  Integer index = Count();
  Insert(index, s);
  return index;
}

// The object goes to the index that Add answers, so a descendant whose Add chooses the place still
// gets the object on the right line.
Integer TStrings::AddObject(const AnsiString& s, TObject* object) {
  Integer index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::InsertObject(Integer index, const AnsiString& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& strings) {
  // A snapshot first: `strings` may be this list, and a sorted list reorders as it grows.
  std::vector<std::pair<AnsiString, TObject*>> lines;
  lines.reserve(static_cast<std::size_t>(strings.Count()));
  for (Integer i = 0; i < strings.Count(); ++i) lines.emplace_back(strings.Get(i), strings.GetObject(i));
  // Opened only after the snapshot is complete; the lines then go through the virtual AddObject,
  // so a sorted list places each one and applies its duplicate rule.
  TStringsUpdate update(*this);
  for (const auto& [s, object] : lines) AddObject(s, object);
}

void TStrings::Put(Integer index, const AnsiString& s) {
  // Fetched before the Delete, which takes the object's line away. This default replaces a line by
  // deleting and reinserting it, for descendants that do not override Put.
  TObject* object = GetObject(index);
  TStringsUpdate update(*this);
  Delete(index);
  InsertObject(index, s, object);
}

// Together with the empty PutObject this lets a descendant without object storage leave both
// alone. In such a list IndexOfObject(nullptr) answers 0 as soon as there is a line.
TObject* TStrings::GetObject(Integer) const { return nullptr; }

void TStrings::PutObject(Integer, TObject*) {}

Integer TStrings::IndexOf(const AnsiString& s) const {
  for (Integer i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

// Lines without the separator are passed over, even when the name sought is empty. The name ends
// at the first separator, so a=b=c has the name a and the value b=c.
Integer TStrings::IndexOfName(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i) {
    AnsiString s = Get(i);
    std::size_t p = FindChar(s, nameValueSeparator_);
    if (p != AnsiString::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

Integer TStrings::IndexOfObject(const TObject* object) const {
  for (Integer i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

AnsiString TStrings::Names(Integer index) const {
  AnsiString s = Get(index);
  std::size_t p = FindChar(s, nameValueSeparator_);
  return p == AnsiString::npos ? AnsiString() : s.substr(0, p);
}

AnsiString TStrings::ValueFromIndex(Integer index) const {
  AnsiString s = Get(index);
  std::size_t p = FindChar(s, nameValueSeparator_);
  return p == AnsiString::npos ? AnsiString() : s.substr(p + 1);
}

// A missing name and a line with an empty value both answer an empty string; IndexOfName tells
// them apart.
AnsiString TStrings::Values(const AnsiString& name) const {
  Integer index = IndexOfName(name);
  return index >= 0 ? ValueFromIndex(index) : AnsiString();
}

void TStrings::SetValue(const AnsiString& name, const AnsiString& value) {
  Integer index = IndexOfName(name);
  if (!value.empty()) {
    AnsiString line = name + nameValueSeparator_ + value;
    if (index < 0)
      Add(line);
    else
      Put(index, line);
  } else if (index >= 0) {
    Delete(index);
  }
}

void TStrings::SetValueFromIndex(Integer index, const AnsiString& value) {
  if (!value.empty()) {
    // A negative index adds a new line with an empty name, such as =value, while an empty value
    // with a negative index changes nothing.
    if (index < 0)
      Add(nameValueSeparator_ + value);
    else
      Put(index, Names(index) + nameValueSeparator_ + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

AnsiString TStrings::Text() const {
  AnsiString text;
  for (Integer i = 0; i < Count(); ++i) {
    text += Get(i);
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(const AnsiString& text) {
  TStringsUpdate update(*this);
  Clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == AnsiString::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    // CR LF is stepped over as one break, a lone CR or LF as one character. With a, CR, LF, b the
    // break is found at 1 and the next line starts at 3; two LFs in a row give an empty line
    // between them.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

AnsiString TStrings::DelimitedText() const { return JoinDelimited(delimiter_, quoteChar_); }

void TStrings::SetDelimitedText(const AnsiString& text) { SplitDelimited(text, delimiter_, quoteChar_); }

AnsiString TStrings::CommaText() const { return JoinDelimited(',', '"'); }

void TStrings::SetCommaText(const AnsiString& text) { SplitDelimited(text, ',', '"'); }

AnsiString TStrings::JoinDelimited(char delimiter, char quoteChar) const {
  AnsiString text;
  for (Integer i = 0; i < Count(); ++i) {
    if (i > 0) text += delimiter;
    AnsiString s = Get(i);
    text += NeedsQuotes(s, delimiter, quoteChar) ? Quoted(s, quoteChar) : s;
  }
  return text;
}

// Each pass takes one item, then the blanks and at most one delimiter after it, so blanks alone
// also separate items. With comma and double quote, the nine characters a, "b c", give a, then b
// c, then an empty item for the final comma. A quote character counts as an opening quote only at
// the start of an item; later in an unquoted item it is plain text.
void TStrings::SplitDelimited(const AnsiString& text, char delimiter, char quoteChar) {
  TStringsUpdate update(*this);
  Clear();
  const std::size_t n = text.size();
  std::size_t p = 0;
  auto skipBlanks = [&] {
    while (p < n && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    if (text[p] == quoteChar) {
      Add(ExtractQuoted(text, p, quoteChar));
    } else {
      std::size_t start = p;
      while (p < n && !IsBlank(text[p]) && text[p] != delimiter) p = NextChar(text, p);
      Add(text.substr(start, p - start));
    }
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      if (p + 1 == n) Add({});  // a final delimiter ends with an empty item
      ++p;
      skipBlanks();
    }
  }
}

void TStrings::Assign(const TPersistent* source) {
  if (const auto* strings = dynamic_cast<const TStrings*>(source)) {
    // Without this check the Clear below would empty the source before it is copied.
    if (strings == this) return;
    TStringsUpdate update(*this);
    Clear();
    delimiter_ = strings->delimiter_;
    quoteChar_ = strings->quoteChar_;
    nameValueSeparator_ = strings->nameValueSeparator_;
    AddStrings(*strings);
    return;
  }
  TPersistent::Assign(source);
}

// The state call comes before the increment because TStringList::Changing fires only at a count of
// zero. If the handler raises, the count has not moved and no EndUpdate is owed.
void TStrings::BeginUpdate() {
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  // A call without a matching BeginUpdate is ignored, so the count never goes negative. Otherwise
  // the count drops first, so that Changed finds zero and fires.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// Case matters here whatever CompareStrings does, and the attached objects are not compared.
bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

void TStrings::Exchange(Integer index1, Integer index2) {
  // Both lines are read in full before the first Put, which overwrites one of them.
  AnsiString s1 = Get(index1), s2 = Get(index2);
  TObject* o1 = GetObject(index1);
  TObject* o2 = GetObject(index2);
  TStringsUpdate update(*this);
  Put(index1, s2);
  PutObject(index1, o2);
  Put(index2, s1);
  PutObject(index2, o1);
}

void TStrings::Move(Integer currentIndex, Integer newIndex) {
  if (currentIndex == newIndex) return;
  if (newIndex < 0 || newIndex >= Count()) IndexError(newIndex);
  AnsiString s = Get(currentIndex);
  TObject* object = GetObject(currentIndex);
  TStringsUpdate update(*this);
  // newIndex is the final place, counted after the removal: moving 0 to 2 in a, b, c leaves b, c,
  // and inserting at 2 gives b, c, a.
  Delete(currentIndex);
  InsertObject(newIndex, s, object);
}

Integer TStrings::CompareStrings(const AnsiString& s1, const AnsiString& s2) const {
  return AnsiCompareText(s1, s2);
}

void TStrings::IndexError(Integer index) const {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStrings::LoadFromStream(TStream& stream) {
  // Only the rest of the stream is taken; a position beyond the end counts as nothing to read. A
  // short read raises in ReadBuffer before SetText runs, so the old lines remain.
  Int64 size = stream.Size() - stream.Position();
  AnsiString text(static_cast<std::size_t>(std::max<Int64>(size, 0)), '\0');
  stream.ReadBuffer(text.data(), static_cast<Int64>(text.size()));
  SetText(text);
}

void TStrings::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::SaveToStream(TStream& stream) const {
  AnsiString text = Text();
  stream.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
}

void TStrings::SaveToFile(const AnsiString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

// ---- TStringList -------------------------------------------------------------------------------

TStringList::~TStringList() {
  OnChange.Clear();
  OnChanging.Clear();
  if (ownsObjects_)
    for (auto& item : items_) delete item.object;
}

void TStringList::CheckIndex(Integer index) const {
  if (index < 0 || index >= Count()) IndexError(index);
}

void TStringList::CheckNotSorted() const {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

// Turns a whole update into one pair of events: OnChanging before its first edit and OnChange
// after its last.
void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

Integer TStringList::Add(const AnsiString& s) { return AddObject(s, nullptr); }

Integer TStringList::AddObject(const AnsiString& s, TObject* object) {
  // An unsorted list skips Find and appends at Count(). In a sorted list Find replaces index with
  // the first equal item or the insertion place. So dupIgnore answers the existing line, which
  // keeps its own object, and dupAccept inserts ahead of the equal ones.
  Integer index = Count();
  if (sorted_ && Find(s, index)) {
    switch (duplicates_) {
      case dupIgnore: return index;
      case dupError: throw EStringListError("String list does not allow duplicates");
      case dupAccept: break;
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Insert(Integer index, const AnsiString& s) {
  CheckNotSorted();
  // Count() itself is allowed here, unlike in CheckIndex, because inserting there appends.
  if (index < 0 || index > Count()) IndexError(index);
  InsertItem(index, s, nullptr);
}

void TStringList::InsertItem(Integer index, const AnsiString& s, TObject* object) {
  Changing();
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Delete(Integer index) {
  CheckIndex(index);
  Changing();
  TObject* object = items_[static_cast<std::size_t>(index)].object;
  // The line leaves the list before its object is deleted, so a destructor that looks at the list
  // no longer finds it.
  items_.erase(items_.begin() + index);
  if (ownsObjects_) delete object;
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  std::vector<Item> old;
  // The items are moved out first, so the list is already empty while owned objects are being
  // deleted. Clearing an empty list raises no events.
  old.swap(items_);
  if (ownsObjects_)
    for (auto& item : old) delete item.object;
  Changed();
}

void TStringList::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
  Changed();
}

void TStringList::Move(Integer currentIndex, Integer newIndex) {
  // Moved as one item, so an owned object is never deleted on the way.
  CheckIndex(currentIndex);
  CheckIndex(newIndex);
  // Tested before the sorted check, so moving a line onto itself is accepted even in a sorted
  // list.
  if (currentIndex == newIndex) return;
  CheckNotSorted();
  Changing();
  auto current = items_.begin() + currentIndex, target = items_.begin() + newIndex;
  // The rotation shifts only the lines between the two places. In a, b, c, moving 0 to 2 gives b,
  // c, a, and moving 2 to 0 gives c, a, b.
  if (currentIndex < newIndex)
    std::rotate(current, current + 1, target + 1);
  else
    std::rotate(target, current, current + 1);
  Changed();
}

Integer TStringList::IndexOf(const AnsiString& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  Integer index;
  return Find(s, index) ? index : -1;
}

// Narrows to the first item not less than s, going left even on a match. For b in a, b, b, c the
// range 0..4 tries 2, then 1, then 0, and ends at index 1. The result means something only while
// the items are in CompareStrings order.
bool TStringList::Find(const AnsiString& s, Integer& index) const {
  Integer low = 0, high = Count();
  while (low < high) {
    Integer middle = low + (high - low) / 2;
    if (CompareStrings(items_[static_cast<std::size_t>(middle)].string, s) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  index = low;
  return low < Count() && CompareStrings(items_[static_cast<std::size_t>(low)].string, s) == 0;
}

// Uses the list's own CompareStrings, so Sort yields exactly the order that Find searches by,
// including the case setting.
Integer TStringList::CompareItems(TStringList& list, Integer index1, Integer index2) {
  return list.CompareStrings(list.items_[static_cast<std::size_t>(index1)].string,
                             list.items_[static_cast<std::size_t>(index2)].string);
}

void TStringList::Sort() { Reorder(&TStringList::CompareItems); }

void TStringList::CustomSort(TStringListSortCompare compare) {
  // A sorted list keeps the order its searches rely on.
  if (!sorted_) Reorder(compare);
}

// A bottom-up merge sort of the item indexes: stable, and whatever `compare` answers it only
// permutes the items. The items stay in place until the order is known, so `compare` sees them at
// the indexes it is given.
void TStringList::Reorder(TStringListSortCompare compare) {
  const Integer n = Count();
  if (n < 2) return;
  std::vector<Integer> order(static_cast<std::size_t>(n)), merged(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // Runs of width items are already in order and are merged in pairs. With 5 items the widths are
  // 1, 2 and 4; the last pass merges 0..4 with 4..5, and a run without a partner is simply copied.
  for (Integer width = 1; width < n; width *= 2) {
    for (Integer low = 0; low < n; low += 2 * width) {
      Integer middle = std::min(low + width, n), high = std::min(low + 2 * width, n);
      Integer left = low, right = middle, out = low;
      // The right item goes first only when it compares strictly less, so equal items keep their
      // order. The bounds on left and right, not the answers of compare, end the loop.
      while (left < middle && right < high)
        merged[static_cast<std::size_t>(out++)] =
            compare(*this, order[static_cast<std::size_t>(right)], order[static_cast<std::size_t>(left)]) < 0
                ? order[static_cast<std::size_t>(right++)]
                : order[static_cast<std::size_t>(left++)];
      while (left < middle) merged[static_cast<std::size_t>(out++)] = order[static_cast<std::size_t>(left++)];
      while (right < high) merged[static_cast<std::size_t>(out++)] = order[static_cast<std::size_t>(right++)];
    }
    order.swap(merged);
  }
  std::vector<Item> sortedItems;
  sortedItems.reserve(items_.size());
  for (Integer index : order) sortedItems.push_back(std::move(items_[static_cast<std::size_t>(index)]));
  Changing();
  items_.swap(sortedItems);
  Changed();
}

void TStringList::SetSorted(bool sorted) {
  // Sorting comes before the flag is set, so the flag never promises an order that is not there
  // yet. Equal lines already present are kept: Duplicates applies only to later additions.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  // Set before sorting, because CompareStrings reads it; a sorted list left in the old order would
  // mislead Find.
  caseSensitive_ = caseSensitive;
  if (sorted_) Sort();
}

Integer TStringList::CompareStrings(const AnsiString& s1, const AnsiString& s2) const {
  return caseSensitive_ ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

AnsiString TStringList::Get(Integer index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].string;
}

// Replaces only the text; the attached object stays with the line. A sorted list refuses, since
// new text could break its order.
void TStringList::Put(Integer index, const AnsiString& s) {
  CheckNotSorted();
  CheckIndex(index);
  Changing();
  items_[static_cast<std::size_t>(index)].string = s;
  Changed();
}

TObject* TStringList::GetObject(Integer index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].object;
}

// Allowed on a sorted list too, because objects play no part in the order.
void TStringList::PutObject(Integer index, TObject* object) {
  CheckIndex(index);
  Changing();
  items_[static_cast<std::size_t>(index)].object = object;
  Changed();
}

}  // namespace tervane
