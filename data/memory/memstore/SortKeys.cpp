/*
 * Sorts list items by keys read from each record once, so that most column types need no return to
 * the record while sorting. The constructor fixes a kind of key for each sort column, Reserve
 * makes room, Add reads the keys of one item under its position, and Sort rearranges the vector of
 * items; they must be called in that order. Entries carry the position of their item, which ties
 * together the leading keys, the keys of later columns and the text tables. A single integer
 * column goes through a radix sort, and other cases through a stable merge sort.
 */
#include "data/memory/memstore/SortKeys.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "data/memory/memstore/StableMerge.h"
#include "data/memory/utilities/Marshal.h"
#include "platform/core/Unaligned.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/values/Variant.h"

namespace tervane {

namespace {

// Two values of which neither is less count as equal, as in the comparison of records, so a NaN
// gets the same answer on both routes.
template <class T>
int SignOf(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
T ReadAt(const Byte* address) {
  return ReadUnaligned<T>(address);
}

Int64 ReadIntegerKey(Word type, const Byte* value) {
  switch (type) {
    case dtInt8: return ReadAt<ShortInt>(value);
    case dtInt16: return ReadAt<SmallInt>(value);
    case dtInt32: return ReadAt<Integer>(value);
    case dtUInt16: return ReadAt<Word>(value);
    case dtUInt32: return ReadAt<Cardinal>(value);
    case dtUInt8: return ReadAt<Byte>(value);
    // Different nonzero Words all mean true and must tie, so they are reduced to 1 before being
    // used as sort keys.
    case dtBoolean: return ReadAt<Word>(value) != 0 ? 1 : 0;
    default: return ReadAt<Int64>(value);
  }
}

// A text column's value where the record holds it ("" for a heap text never set).
const char* TextAt(Word type, const Byte* value) {
  // The pointer returned leads into the record or to its heap text, without a copy. It is good
  // only while the record stays unchanged.
  if (type != dtHeapString) return reinterpret_cast<const char*>(value);
  const auto* text = static_cast<const char*>(Marshal::ReadIntPtr(value));
  return text ? text : "";
}

template <class Text>
Text TrimmedRight(Text text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// A text column of the pair kinds keeps each record's text as CompareFields reads it on the key's
// side, and, where it differs, as it reads the field's side (the field's Variant form).
template <class Text>
struct TTextForms {
  std::vector<Text> AsKey;
  // Holds only the records whose two forms differ, keyed by position. An absent entry means the
  // key form serves both sides, which saves a second copy of most texts.
  std::unordered_map<Cardinal, Text> AsField;
  const Text& FieldForm(Cardinal index) const {
    if (!AsField.empty())
      if (auto found = AsField.find(index); found != AsField.end()) return found->second;
    return AsKey[index];
  }
};

// What the sort needs to know about one column, gathered once, together with the storage its keys
// refer to. Which of the text members are filled depends on Kind.
struct TSortKeys::TColumn {
  TSortColumn* Column = nullptr;
  TSortKeyKind Kind = TSortKeyKind::ByRecord;
  Byte Flags = 0;
  bool NullsLast = false;
  bool Descending = false;
  bool Trim = false;
  Integer FieldNo = 0;
  Word Type = 0;
  Integer Offset = 0;
  // A locale text column: the code page and flags of the comparison it stands in for, and the
  // UTF-16 forms too long for a key.
  unsigned CodePage = 0;
  unsigned LocaleFlags = 0;
  // Keys refer to these by index and not by address, because the vector moves its strings when it
  // grows.
  std::vector<WideString> LongForms;
  // The keys of a column after the leading one (the leading one's are the entries).
  std::vector<TEntry> Keys;
  // Ansi is filled for TextPair columns and Wide for WideText columns; the other kinds leave both
  // empty.
  TTextForms<AnsiString> Ansi;
  TTextForms<WideString> Wide;
};

// Calculated fields have no value in the stored record, so a single such column rules the keys out
// for the whole sort. With no columns there is nothing to sort by.
bool TSortKeys::Applies(const TMemData& data) {
  for (const auto& column : data.SortColumns())
    if (column->FieldDesc->FieldDescKind() == fdkCalcInternal) return false;
  return !data.SortColumns().empty();
}

TSortKeys::TSortKeys(TMemData& data) : data_(data) {
  for (const auto& sortColumn : data.SortColumns()) {
    auto column = std::make_unique<TColumn>();
    // The plan and the trim settings are taken here and not looked at again, and a pointer to the
    // sort column is kept. The columns and settings of the data must therefore stay as they are
    // until Sort is done.
    const TSortKeyPlan plan = data.SortKeyPlan(*sortColumn);
    const TFieldDesc* field = sortColumn->FieldDesc;
    column->Column = sortColumn.get();
    column->Kind = plan.Kind;
    column->Flags = plan.Flags;
    column->NullsLast = (plan.Flags & cfNullsLast) != 0;
    column->Descending = sortColumn->DescendingOrder;
    column->FieldNo = field->FieldNo();
    column->Type = field->DataType();
    column->Offset = field->Offset();
    column->Trim = field->Fixed() ? data.TrimFixedChar() : data.TrimVarChar();
    if (column->Kind == TSortKeyKind::LocaleText) {
      // The flags LocaleCompareStrA and CompareTextA compare with.
      column->CodePage = AnsiCompareCodePage();
      column->LocaleFlags = compare_flags::StringSort | ((plan.Flags & cfCaseInsensitive) ? compare_flags::IgnoreCase : 0);
    }
    // One such column is enough to make Add keep the record pointers, which the other kinds do
    // without.
    if (column->Kind == TSortKeyKind::ByRecord) byRecord_ = true;
    columns_.push_back(std::move(column));
  }
}

// Defined here because destroying the owned columns needs the full definition of TColumn, which
// exists only in this source.
TSortKeys::~TSortKeys() = default;

// Resizes and does not merely reserve: Add writes by position, in any order, so every place must
// exist beforehand.
void TSortKeys::Reserve(std::size_t count) {
  if (byRecord_) records_.resize(count);
  entries_.resize(count);
  for (auto& column : columns_) {
    // The leading column's keys live in entries_, which are moved about by the sort. Those of
    // later columns stay at their positions and are looked up by index.
    if (column.get() != columns_.front().get()) column->Keys.resize(count);
    if (column->Kind == TSortKeyKind::TextPair) column->Ansi.AsKey.resize(count);
    if (column->Kind == TSortKeyKind::WideText) column->Wide.AsKey.resize(count);
  }
}

// Each position must be given exactly once, since Sort takes position k to mean the k-th item of
// its vector. The order of the calls does not matter.
void TSortKeys::Add(TItemHeader* item, std::size_t position) {
  Byte* record = TBlockManager::GetRecordPtr(item);
  const auto index = static_cast<Cardinal>(position);
  if (byRecord_) records_[position] = record;
  entries_[position] = ReadKey(*columns_.front(), record, index);
  for (std::size_t c = 1; c < columns_.size(); ++c) columns_[c]->Keys[position] = ReadKey(*columns_[c], record, index);
}

TSortKeys::TEntry TSortKeys::ReadKey(TColumn& column, Byte* record, Cardinal index) {
  TEntry key{};
  key.Index = index;
  // A column compared through its record needs the index alone. Nulls are left to
  // CompareBySortColumn as well.
  if (column.Kind == TSortKeyKind::ByRecord) return key;
  key.Null = data_.GetNull(column.FieldNo, record);
  // The value of a null key stays zeroed, so comparisons test Null before they look at it.
  if (key.Null) return key;
  const Byte* value = record + column.Offset;
  switch (column.Kind) {
    case TSortKeyKind::Integer:
      key.Value.Integer = ReadIntegerKey(column.Type, value);
      break;
    case TSortKeyKind::Float:
      key.Value.Float = ReadAt<double>(value);
      break;
    case TSortKeyKind::Text: {
      const char* text = TextAt(column.Type, value);
      // A short text is kept in the key itself: comparing it then reads no record.
      std::size_t length = 0;
      while (length < sizeof key.Value.Chars && text[length] != '\0') ++length;
      // Strictly shorter, because the text must keep a terminating null: with room for 8
      // characters, 7 would fit. The zeroed key supplies the terminator.
      if (length < sizeof key.Value.Chars) {
        std::memcpy(key.Value.Chars, text, length);
        key.Inline = true;
      } else {
        key.Value.Text = text;
      }
      break;
    }
    case TSortKeyKind::LocaleText: {
      // The conversion is done here once per record, where comparing the Ansi texts would repeat
      // it each time.
      WideString form = AnsiToWide(TextAt(column.Type, value), column.CodePage);
      // A short form is kept in the key itself: comparing it then reads nothing else.
      if (form.size() <= std::size(key.Value.Units)) {
        std::copy(form.begin(), form.end(), key.Value.Units);
        key.UnitCount = static_cast<Byte>(form.size());
        key.Inline = true;
      } else {
        key.Value.LongForm = column.LongForms.size();
        column.LongForms.push_back(std::move(form));
      }
      break;
    }
    case TSortKeyKind::TextPair: {
      // SortKeyPlan gives this kind only to dtString, whose characters lie in the record, so no
      // heap reference has to be followed.
      AnsiString asKey = reinterpret_cast<const char*>(value);
      AnsiString asField = VarToStr(data_.GetFieldAsVariant(column.FieldNo, record));
      if (column.Trim) {
        asKey = TrimmedRight(std::move(asKey));
        asField = TrimmedRight(std::move(asField));
      }
      // The forms must be compared before the next line moves asKey away.
      if (asField != asKey) column.Ansi.AsField.emplace(index, std::move(asField));
      column.Ansi.AsKey[index] = std::move(asKey);
      break;
    }
    case TSortKeyKind::WideText: {
      const auto* text = column.Type == dtHeapWideString ? static_cast<const char16_t*>(Marshal::ReadIntPtr(value))
                                                         : reinterpret_cast<const char16_t*>(value);
      WideString asKey = text ? text : u"";
      WideString asField = VarToWideStr(data_.GetFieldAsVariant(column.FieldNo, record));
      if (column.Trim) {
        asKey = TrimmedRight(std::move(asKey));
        asField = TrimmedRight(std::move(asField));
      }
      if (asField != asKey) column.Wide.AsField.emplace(index, std::move(asField));
      column.Wide.AsKey[index] = std::move(asKey);
      break;
    }
    case TSortKeyKind::ByRecord:
      break;
  }
  return key;
}

// The view points into the key or into LongForms, so it must not outlive a change to either.
std::u16string_view TSortKeys::LocaleForm(const TColumn& column, const TEntry& key) {
  if (key.Inline) return {key.Value.Units, key.UnitCount};
  return column.LongForms[key.Value.LongForm];
}

// Kind is fixed at compile time, so the choice of comparison costs nothing inside the merge. For
// each kind the result must equal that of CompareBySortColumn with the direction applied.
template <TSortKeyKind Kind>
int TSortKeys::CompareKeys(const TColumn& column, const TEntry& a, const TEntry& b) const {
  int order;
  if constexpr (Kind == TSortKeyKind::ByRecord) {
    order = data_.CompareBySortColumn(records_[a.Index], records_[b.Index], *column.Column);
  } else {
    if (a.Null || b.Null) {
      if (a.Null == b.Null) return 0;
      // With nulls first, a null a gives -1 and a null b gives 1; NullsLast reverses both. A
      // descending column then negates the result again below.
      order = a.Null != column.NullsLast ? -1 : 1;
    } else if constexpr (Kind == TSortKeyKind::Integer) {
      order = SignOf(a.Value.Integer, b.Value.Integer);
    } else if constexpr (Kind == TSortKeyKind::Float) {
      order = SignOf(a.Value.Float, b.Value.Float);
    } else if constexpr (Kind == TSortKeyKind::Text) {
      order = data_.CompareStrBuf(a.Text(), b.Text(), column.Flags);
    } else if constexpr (Kind == TSortKeyKind::LocaleText) {
      order = CompareStringWide(column.LocaleFlags, LocaleForm(column, a), LocaleForm(column, b)) - compare_result::Equal;
    } else if constexpr (Kind == TSortKeyKind::TextPair) {
      // The first record supplies the key form and the second the field form, just as
      // CompareFields would read them.
      order = data_.CompareStrValues(column.Ansi.AsKey[a.Index], column.Ansi.FieldForm(b.Index), column.Flags);
    } else {
      order = data_.CompareWideStrValues(column.Wide.AsKey[a.Index], column.Wide.FieldForm(b.Index), column.Flags);
    }
  }
  return column.Descending ? -order : order;
}

// Breaks ties of the leading column. The arguments are positions given to Add, not places in the
// partly sorted entries.
int TSortKeys::CompareRest(Cardinal a, Cardinal b) const {
  for (std::size_t c = 1; c < columns_.size(); ++c) {
    const TColumn& column = *columns_[c];
    const TEntry& keyA = column.Keys[a];
    const TEntry& keyB = column.Keys[b];
    int order = 0;
    switch (column.Kind) {
      case TSortKeyKind::ByRecord: order = CompareKeys<TSortKeyKind::ByRecord>(column, keyA, keyB); break;
      case TSortKeyKind::Integer: order = CompareKeys<TSortKeyKind::Integer>(column, keyA, keyB); break;
      case TSortKeyKind::Float: order = CompareKeys<TSortKeyKind::Float>(column, keyA, keyB); break;
      case TSortKeyKind::Text: order = CompareKeys<TSortKeyKind::Text>(column, keyA, keyB); break;
      case TSortKeyKind::LocaleText: order = CompareKeys<TSortKeyKind::LocaleText>(column, keyA, keyB); break;
      case TSortKeyKind::TextPair: order = CompareKeys<TSortKeyKind::TextPair>(column, keyA, keyB); break;
      case TSortKeyKind::WideText: order = CompareKeys<TSortKeyKind::WideText>(column, keyA, keyB); break;
    }
    if (order != 0) return order;
  }
  return 0;
}

template <TSortKeyKind Kind>
void TSortKeys::SortBy() {
  const TColumn& leading = *columns_.front();
  const bool more = columns_.size() > 1;
  auto compare = [&](const TEntry& a, const TEntry& b) {
    const int order = CompareKeys<Kind>(leading, a, b);
    // Later columns are read only on a tie, so most comparisons stay within the two entries.
    return order != 0 || !more ? order : CompareRest(a.Index, b.Index);
  };
  // Text keys point into the records, which the merge then reads: ask for them ahead.
  auto prefetch = [&](const TEntry& entry) {
    (void)entry;
    if constexpr (Kind == TSortKeyKind::Text) {
      if (!entry.Inline) PrefetchForRead(entry.Value.Text);
    }
    else if constexpr (Kind == TSortKeyKind::LocaleText) {
      // A null key has no long form, and its zero index must not be taken for one: LongForms may
      // be empty.
      if (!entry.Null && !entry.Inline) PrefetchForRead(leading.LongForms.data() + entry.Value.LongForm);
    }
    else if constexpr (Kind == TSortKeyKind::ByRecord) PrefetchForRead(records_[entry.Index] + leading.Column->FieldDesc->Offset());
  };
  // Entries start in list order, so a stable merge keeps records with equal keys as they stood.
  StableMergeSort(entries_, compare, prefetch);
}

namespace {

// A record's index with its integer key as an unsigned number in the sort's order.
template <class Key>
struct TRadixItem {
  Key Value;
  Cardinal Index;
};

// A stable radix sort, least significant byte first, through `scratch`. The counts of every byte
// are taken in one pass over the items; a byte all keys share needs no pass.
template <class Key>
void RadixSort(std::vector<TRadixItem<Key>>& items, std::vector<TRadixItem<Key>>& scratch) {
  constexpr unsigned kBytes = sizeof(Key);
  std::array<std::array<std::size_t, 256>, kBytes> counts{};
  for (const TRadixItem<Key>& item : items)
    for (unsigned b = 0; b < kBytes; ++b) ++counts[b][(item.Value >> (8 * b)) & 0xFF];
  // Needs the same size as the items because each pass writes by computed place.
  scratch.resize(items.size());
  for (unsigned b = 0; b < kBytes; ++b) {
    std::array<std::size_t, 256>& count = counts[b];
    // If one bucket holds every item, this byte cannot change the order. The counts stay right
    // from pass to pass because moving items does not alter how often a byte value occurs.
    if (std::find(count.begin(), count.end(), items.size()) != count.end()) continue;
    std::size_t start = 0;
    // Turns counts into starting places: 2, 0, 3 becomes 0, 2, 2.
    for (std::size_t& c : count) start += std::exchange(c, start);
    const unsigned shift = 8 * b;
    // Items are taken in their present order and each bucket fills forwards, so equal bytes keep
    // the order of the earlier passes. Without that, sorting from the low byte up would not work.
    for (const TRadixItem<Key>& item : items) scratch[count[(item.Value >> shift) & 0xFF]++] = item;
    // After the swap the newest order is in items, whatever number of passes was skipped.
    items.swap(scratch);
  }
}

}  // namespace

// Rearranges only the Index of the entries. Their values stay where they were, so afterwards an
// entry's value no longer belongs to its index.
void TSortKeys::SortIntegers() {
  const TColumn& column = *columns_.front();
  // Nulls go first, or last when nulls-last or descending (but not both) turns them round.
  const bool nullsAtEnd = column.NullsLast != column.Descending;
  // Each value as an unsigned number in the column's order: the sign bit flipped, and for a
  // descending column every other bit instead.
  const UInt64 flip = column.Descending ? ~(UInt64{1} << 63) : UInt64{1} << 63;
  std::vector<Cardinal> nulls;
  UInt64 lowest = ~UInt64{0}, highest = 0;
  for (const TEntry& entry : entries_) {
    if (entry.Null) {
      nulls.push_back(entry.Index);
      continue;
    }
    // Ascending, -1 becomes 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000, so unsigned order
    // agrees with signed order. Descending, 5 ends in FA and 3 in FC, so 5 comes first.
    const UInt64 key = static_cast<UInt64>(entry.Value.Integer) ^ flip;
    lowest = std::min(lowest, key);
    highest = std::max(highest, key);
  }
  std::size_t k = 0;
  // Overwrites the indexes from the front, so it may run only after the values and nulls have been
  // copied out.
  auto place = [&](Cardinal index) { entries_[k++].Index = index; };
  // The argument serves only to choose the key width; its value is not used.
  auto sortAndPlace = [&]<class Key>(Key) {
    // Keys taken above the lowest: the same order, in as few bytes as their spread needs.
    std::vector<TRadixItem<Key>> values, scratch;
    values.reserve(entries_.size() - nulls.size());
    for (const TEntry& entry : entries_)
      if (!entry.Null) values.push_back({static_cast<Key>((static_cast<UInt64>(entry.Value.Integer) ^ flip) - lowest), entry.Index});
    RadixSort(values, scratch);
    if (!nullsAtEnd) std::for_each(nulls.begin(), nulls.end(), place);
    for (const TRadixItem<Key>& item : values) place(item.Index);
    if (nullsAtEnd) std::for_each(nulls.begin(), nulls.end(), place);
  };
  // Values from 1 to 1000000 spread over 999999, so 32-bit keys suffice, and their top byte is 0
  // throughout and costs no pass. A column of nothing but nulls has no spread to measure and takes
  // the narrow form too.
  if (nulls.size() == entries_.size() || highest - lowest <= 0xFFFFFFFFu)
    sortAndPlace(Cardinal{0});
  else
    sortAndPlace(UInt64{0});
}

// The vector must list the items by the positions they had in Add. Fewer than two entries are left
// as they are.
void TSortKeys::Sort(std::vector<TItemHeader*>& items) {
  if (columns_.empty() || entries_.size() < 2) return;
  // The radix sort looks at one column and has no way to break ties, so with further columns
  // integers go through the merge.
  if (columns_.size() == 1 && columns_.front()->Kind == TSortKeyKind::Integer) {
    SortIntegers();
  } else {
    switch (columns_.front()->Kind) {
      case TSortKeyKind::ByRecord: SortBy<TSortKeyKind::ByRecord>(); break;
      case TSortKeyKind::Integer: SortBy<TSortKeyKind::Integer>(); break;
      case TSortKeyKind::Float: SortBy<TSortKeyKind::Float>(); break;
      case TSortKeyKind::Text: SortBy<TSortKeyKind::Text>(); break;
      case TSortKeyKind::LocaleText: SortBy<TSortKeyKind::LocaleText>(); break;
      case TSortKeyKind::TextPair: SortBy<TSortKeyKind::TextPair>(); break;
      case TSortKeyKind::WideText: SortBy<TSortKeyKind::WideText>(); break;
    }
  }
  // A copy is needed because places are overwritten while others are still to be read. Indexes 2,
  // 0, 1 turn A, B, C into C, A, B.
  const std::vector<TItemHeader*> unsorted = items;
  for (std::size_t k = 0; k < entries_.size(); ++k) items[k] = unsorted[entries_[k].Index];
}

}  // namespace tervane
