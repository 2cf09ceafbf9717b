// Searching a memory dataset (Locate, Lookup, FindRecord and the extended locate), its filter
// properties mapped onto the record set's filter, and the index field names.
//
// A search reads records straight from the record set into the temporary buffer; the dataset's
// window of buffers is rebuilt only when the search moved the cursor. When the record set is
// sorted on the key fields the search is a binary search over record numbers; otherwise, and for
// the keys the sort order does not cover, it scans.

#include <algorithm>
#include <cstring>
#include <utility>

#include "data/memory/dataset/MemDataSet.h"
#include "data/memory/memstore/MemData.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Unaligned.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTimeText.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemDS";

// One key of a search: the field, its value and the value in the form the record store compares.
struct TSearchKey {
  TFieldDesc* Desc = nullptr;
  Variant Value;
  std::unique_ptr<Byte[]> Buffer;  // none for a null key
  Integer Length = 0;
  Word DataType = 0;
  bool Descending = false;  // the sort column runs downwards (binary search only)
  bool Binary = false;      // the sort column compares bytes (binary search only)
};

TMemData& SearchableRecordSet(TData* data) {
  auto* memData = dynamic_cast<TMemData*>(data);
  Assert(memData != nullptr, kModule, __LINE__, "FIRecordSet must be setted to this time");
  return *memData;
}

Byte ComparisonFlags(TLocateExOptions options) {
  Byte flags = 0;
  if (options.Contains(lxCaseInsensitive)) flags |= cfCaseInsensitive;
  if (options.Contains(lxPartialKey)) flags |= cfPartialKey;
  if (options.Contains(lxPartialCompare)) flags |= cfContainedKey;
  return flags;
}

// The key against a record's field: nulls sort first and equal each other.
int CompareKey(TMemData& data, const TSearchKey& key, void* recBuf, Byte flags) {
  const bool fieldNull = data.GetNull(key.Desc->FieldNo(), recBuf);
  if (!key.Buffer) return fieldNull ? 0 : -1;
  if (fieldNull) return 1;
  return data.CompareFields(key.Buffer.get(), key.DataType, flags, recBuf, key.Desc);
}

// Buffers of the key forms (see DataTypes.h and TMemData::CompareFields).
std::unique_ptr<Byte[]> ZeroedBuffer(Integer length) {
  auto buffer = std::make_unique<Byte[]>(static_cast<std::size_t>(length));
  std::memset(buffer.get(), 0, static_cast<std::size_t>(length));
  return buffer;
}

template <class T>
std::unique_ptr<Byte[]> ScalarBuffer(T value, Integer& length) {
  length = static_cast<Integer>(sizeof(T));
  auto buffer = ZeroedBuffer(length);
  WriteUnaligned<T>(buffer.get(), value);
  return buffer;
}

std::unique_ptr<Byte[]> AnsiBuffer(const AnsiString& text, Integer& length) {
  length = static_cast<Integer>(text.size()) + 1;
  auto buffer = ZeroedBuffer(length);
  std::memcpy(buffer.get(), text.data(), text.size());
  return buffer;
}

std::unique_ptr<Byte[]> WideBuffer(const WideString& text, Integer& length) {
  length = static_cast<Integer>((text.size() + 1) * sizeof(char16_t));
  auto buffer = ZeroedBuffer(length);
  std::memcpy(buffer.get(), text.data(), text.size() * sizeof(char16_t));
  return buffer;
}

// A 16-bit count and the bytes; a longer value cannot be a key of a byte field.
std::unique_ptr<Byte[]> CountedBuffer(const void* bytes, std::size_t count, Integer& length) {
  if (count > 0xFFFF) throw EConvertError("Cannot convert type");
  length = static_cast<Integer>(count) + 2;
  auto buffer = ZeroedBuffer(length);
  WriteUnaligned<Word>(buffer.get(), static_cast<Word>(count));
  if (count) std::memcpy(buffer.get() + 2, bytes, count);
  return buffer;
}

// The record store reads a boolean key as a 16-bit word: keep both bytes in the buffer.
std::unique_ptr<Byte[]> BooleanBuffer(bool value, Integer& length) {
  return ScalarBuffer<Word>(value ? 1 : 0, length);
}

// A text that does not parse leaves the store with no filter at all: put the one it had back
// before reporting the error, so that the store keeps filtering as the dataset says.
void SetStoreFilterText(TData& data, const AnsiString& text) {
  const AnsiString previous = data.FilterText();
  try {
    data.SetFilterText(text);
  } catch (const Exception&) {
    data.SetFilterText(AnsiString());
    data.SetFilterText(previous);
    throw;
  }
}

[[noreturn]] void CannotConvert() { throw EConvertError("Cannot convert type"); }

}  // namespace

// ---- Value conversion ----

bool TMemDataSet::VariantToValueBuffer(const Variant& value, std::unique_ptr<Byte[]>& buffer, Integer& length,
                                       bool convert, TFieldDesc* desc, Word& dataType) {
  buffer.reset();
  length = 0;
  dataType = desc->DataType();
  if (VarIsNull(value) || VarIsEmpty(value)) return false;
  const Word type = desc->DataType();

  if (VarIsStr(value)) {
    const AnsiString text = value.AsString();
    if (convert) {
      switch (type) {
        case dtInt8: case dtInt16: case dtInt32: case dtUInt16: case dtUInt8:
          buffer = ScalarBuffer<Integer>(StrToInt(text), length);
          return true;
        case dtFloat: case dtMoney: case dtCurrency:
          buffer = ScalarBuffer<double>(StrToFloat(text), length);
          return true;
        case dtBcd:
          // Parsed as a decimal directly: through a double a key of more than 15 digits could
          // never equal its record.
          buffer = ScalarBuffer<TBcd>(StrToBcd(text), length);
          return true;
        case dtDate:
          buffer = ScalarBuffer<double>(StrToDate(text), length);
          return true;
        case dtTime:
          buffer = ScalarBuffer<double>(StrToTime(text), length);
          return true;
        case dtDateTime:
          buffer = ScalarBuffer<double>(StrToDateTime(text), length);
          return true;
        case dtBoolean:
          buffer = BooleanBuffer(value.AsBoolean(), length);
          return true;
        case dtInt64:
          buffer = ScalarBuffer<Int64>(StrToInt64(text), length);
          return true;
        case dtUInt32:
          buffer = ScalarBuffer<Integer>(static_cast<Integer>(StrToInt64(text)), length);
          return true;
        case dtString: case dtBlob: case dtMemo: case dtVariant: case dtHeapString: case dtGuid:
          buffer = AnsiBuffer(text, length);
          dataType = dtString;
          return true;
        case dtBytes: case dtVarBytes: case dtHeapVarBytes:
          buffer = CountedBuffer(text.data(), text.size(), length);
          return true;
        case dtWideString: case dtHeapWideString: case dtWideMemo:
          buffer = WideBuffer(value.AsWideString(), length);
          dataType = dtWideString;
          return true;
        default:
          CannotConvert();
      }
    }
    switch (type) {
      case dtBoolean:
        buffer = BooleanBuffer(value.AsBoolean(), length);
        return true;
      case dtBytes: case dtVarBytes: case dtHeapVarBytes:
        buffer = CountedBuffer(text.data(), text.size(), length);
        return true;
      case dtWideString: case dtHeapWideString:
        buffer = WideBuffer(value.AsWideString(), length);
        dataType = dtWideString;
        return true;
      default:
        buffer = AnsiBuffer(text, length);
        dataType = dtString;
        return true;
    }
  }

  switch (type) {
    case dtString: case dtHeapString:
      buffer = AnsiBuffer(value.AsString(), length);
      dataType = dtString;
      return true;
    case dtInt8: case dtInt16: case dtInt32: case dtUInt16: case dtUInt8:
      buffer = ScalarBuffer<Integer>(value.AsInteger(), length);
      return true;
    case dtFloat: case dtMoney: case dtCurrency:
      buffer = ScalarBuffer<double>(value.AsDouble(), length);
      return true;
    case dtDate: case dtTime: case dtDateTime:
      buffer = ScalarBuffer<double>(value.AsDateTime(), length);
      return true;
    case dtBoolean:
      buffer = BooleanBuffer(value.AsBoolean(), length);
      return true;
    case dtInt64:
      buffer = ScalarBuffer<Int64>(value.AsInt64(), length);
      return true;
    case dtUInt32:
      buffer = ScalarBuffer<Integer>(static_cast<Integer>(value.AsInt64()), length);
      return true;
    case dtBytes: case dtVarBytes: case dtHeapVarBytes: {
      Assert(VarIsArray(value), kModule, __LINE__, "A key of a byte field must be a byte array");
      const TBytes bytes = value.AsBytes();
      buffer = CountedBuffer(bytes.Data(), static_cast<std::size_t>(bytes.Length()), length);
      return true;
    }
    case dtWideString: case dtHeapWideString:
      buffer = WideBuffer(value.AsWideString(), length);
      dataType = dtWideString;
      return true;
    case dtBcd:
      buffer = ScalarBuffer<TBcd>(VarToBcd(value), length);
      return true;
    default:
      CannotConvert();
  }
}

// ---- Searching ----

bool TMemDataSet::FindRecordByFields(const std::vector<TFieldDesc*>& keyFields, const Variant& keyValues,
                                     bool restore, TLocateExOptions options) {
  if (keyFields.empty()) return false;
  CheckBrowseMode();
  UpdateCursorPos();
  TMemData& data = SearchableRecordSet(recordSet_.get());
  TRecordBuffer temp = TempBuffer();
  FreeRefComplexFields(temp);

  // Keys and their values.
  const Integer keyCount = static_cast<Integer>(keyFields.size());
  std::vector<TSearchKey> keys(keyFields.size());
  const bool wholeValue = !VarIsArray(keyValues) ||
                          (keyCount == 1 && VarArrayHighBound(keyValues, 1) > VarArrayLowBound(keyValues, 1));
  for (Integer i = 0; i < keyCount; ++i) {
    TSearchKey& key = keys[static_cast<std::size_t>(i)];
    key.Desc = keyFields[static_cast<std::size_t>(i)];
    if (wholeValue) {
      key.Value = i == 0 ? keyValues : Null();
    } else {
      const int index = VarArrayLowBound(keyValues, 1) + i;
      key.Value = index <= VarArrayHighBound(keyValues, 1) ? keyValues.GetElement(index) : Null();
    }
  }

  // The keys the sort order covers go first, in the sort order: those are binary-searched.
  Integer sortedPrefix = 0;
  if (!options.Contains(lxPartialKey) && !options.Contains(lxPartialCompare) && !options.Contains(lxNearest)) {
    const bool caseInsensitive = options.Contains(lxCaseInsensitive);
    for (const auto& column : data.SortColumns()) {
      if ((column->SortType == stCaseInsensitive) != caseInsensitive) break;
      auto match = std::find_if(keys.begin() + sortedPrefix, keys.end(),
                                [&](const TSearchKey& key) { return key.Desc == column->FieldDesc; });
      if (match == keys.end()) break;
      std::swap(*match, keys[static_cast<std::size_t>(sortedPrefix)]);
      TSearchKey& placed = keys[static_cast<std::size_t>(sortedPrefix)];
      placed.Descending = column->DescendingOrder;
      placed.Binary = column->SortType == stBinary;
      ++sortedPrefix;
    }
  }

  // Text keys of the sorted prefix take the field's type, so that they order as the records do; a
  // key that does not convert leaves the search to the scan, comparing as text.
  bool converted = true;
  bool computeCalcFields = false;
  for (Integer i = 0; i < keyCount; ++i) {
    TSearchKey& key = keys[static_cast<std::size_t>(i)];
    if (key.Desc->FieldDescKind() == fdkCalcInternal) computeCalcFields = true;
    const bool convert = i < sortedPrefix;
    try {
      VariantToValueBuffer(key.Value, key.Buffer, key.Length, convert, key.Desc, key.DataType);
    } catch (const Exception&) {
      if (!convert) throw;
      converted = false;
      VariantToValueBuffer(key.Value, key.Buffer, key.Length, false, key.Desc, key.DataType);
    }
  }

  auto readRecord = [&](void (TData::*step)(void*)) {
    (data.*step)(temp);
    if (data.GetBOF() || data.GetEOF()) return false;
    if (computeCalcFields) GetCalcFields(temp);
    return true;
  };
  auto readCurrent = [&]() {
    data.GetRecord(temp);
    if (computeCalcFields) GetCalcFields(temp);
  };
  const Byte flags = ComparisonFlags(options);
  auto comparePrefix = [&]() {
    for (Integer i = 0; i < sortedPrefix; ++i) {
      const TSearchKey& key = keys[static_cast<std::size_t>(i)];
      int result = CompareKey(data, key, temp, key.Binary ? static_cast<Byte>(flags | cfBinary) : flags);
      if (result != 0) return key.Descending ? -result : result;
    }
    return 0;
  };

  TDataBookmark saved;
  data.GetBookmark(&saved);
  auto restorePosition = [&]() {
    if (!(data.GetBOF() && data.GetEOF())) data.SetToBookmark(&saved);
  };

  const bool upwards = options.Contains(lxUp);
  const bool binarySearch = sortedPrefix > 0 && converted;
  bool found = false;
  bool scanFromCurrent = false;

  if (binarySearch) {
    Integer first = 1;
    Integer last = data.GetRecordCount();
    if (options.Contains(lxNext)) {
      if (!readRecord(&TData::GetNextRecord)) {
        if (!data.GetBOF()) data.SetToBookmark(&saved);
        return false;
      }
      first = data.GetRecordNo();
    }
    if (upwards) {
      last = readRecord(&TData::GetPriorRecord) ? data.GetRecordNo() : 0;
    }

    data.BuildRecordNoCache();
    auto compareAt = [&](Integer recordNo) {
      data.SetRecordNo(recordNo);
      readCurrent();
      return comparePrefix();
    };
    bool hit = false;
    if (first <= last) {
      int result = compareAt(first);
      if (result == 0) {
        hit = true;
      } else if (result > 0 && first < last) {
        result = compareAt(last);
        hit = result == 0;
        if (result < 0) {
          Integer low = first, high = last;
          while (!hit && high - low > 1) {
            const Integer middle = low + (high - low) / 2;
            result = compareAt(middle);
            if (result == 0) hit = true;
            else if (result < 0) high = middle;
            else low = middle;
          }
        }
      }
    }

    if (hit) {
      // Several records may carry the key: go to the first (upwards: the last) of them.
      const bool allInPrefix = sortedPrefix == keyCount;
      for (;;) {
        const bool moved = upwards ? readRecord(&TData::GetNextRecord) : readRecord(&TData::GetPriorRecord);
        if (!moved) break;
        const Integer recordNo = data.GetRecordNo();
        if ((upwards ? recordNo > last : recordNo < first) || comparePrefix() != 0) break;
      }
      if (allInPrefix) {
        if (upwards) readRecord(&TData::GetPriorRecord);
        else readRecord(&TData::GetNextRecord);
        found = true;
      } else {
        scanFromCurrent = true;
      }
    }
  }

  if (!binarySearch || scanFromCurrent) {
    if (!scanFromCurrent && !options.Contains(lxNext) && !upwards) data.SetToBegin();
    const bool nearest = options.Contains(lxNearest);
    for (;;) {
      if (!readRecord(upwards ? &TData::GetPriorRecord : &TData::GetNextRecord)) {
        found = nearest;
        break;
      }
      const bool matches = std::all_of(keys.begin(), keys.end(), [&](const TSearchKey& key) {
        if (!key.Buffer) return data.GetNull(key.Desc->FieldNo(), temp);
        const int result = CompareKey(data, key, temp, flags);
        return result == 0 || (nearest && result < 0);
      });
      if (matches) {
        found = true;
        break;
      }
    }
  }

  if (restore || !found) restorePosition();
  return found;
}

namespace {

// The fields of a ";"-list; a plain "Field %s not found" for one the dataset lacks.
std::vector<TField*> KeyFieldList(const TDataSet& dataSet, const AnsiString& names) {
  std::vector<TField*> fields;
  for (std::size_t pos = 0; pos < names.size();) {
    const AnsiString name = ExtractFieldName(names, pos);
    TField* field = dataSet.FindField(name);
    if (!field) throw Exception("Field " + name + " not found");
    fields.push_back(field);
  }
  return fields;
}

TLocateExOptions ToLocateExOptions(TLocateOptions options) {
  TLocateExOptions result;
  if (options.Contains(loCaseInsensitive)) result.Include(lxCaseInsensitive);
  if (options.Contains(loPartialKey)) result.Include(lxPartialKey);
  return result;
}

}  // namespace

bool TMemDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckActive();
  return LocateRecord(KeyFieldList(*this, keyFields), keyValues, options);
}

bool TMemDataSet::LocateRecord(const std::vector<TField*>& keyFields, const Variant& keyValues,
                               TLocateOptions options) {
  DoBeforeScroll();
  std::vector<TFieldDesc*> descs;
  for (TField* field : keyFields) descs.push_back(GetFieldDesc(field));
  const bool found = FindRecordByFields(descs, keyValues, false, ToLocateExOptions(options));
  if (found) {
    Resync({rmExact, rmCenter});
    DoAfterScroll();
  }
  return found;
}

bool TMemDataSet::LocateEx(const AnsiString& keyFields, const Variant& keyValues, TLocateExOptions options) {
  CheckActive();
  return LocateRecordEx(KeyFieldList(*this, keyFields), keyValues, options);
}

bool TMemDataSet::LocateRecordEx(const std::vector<TField*>& keyFields, const Variant& keyValues,
                                 TLocateExOptions options) {
  DoBeforeScroll();
  std::vector<TFieldDesc*> descs;
  for (TField* field : keyFields) descs.push_back(GetFieldDesc(field));
  if (!FindRecordByFields(descs, keyValues, false, options)) return false;
  // Nearest past the end leaves the record set off its records: show the nearest one there is.
  if (recordSet_->GetEOF() || recordSet_->GetBOF()) Resync({});
  else Resync({rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

Variant TMemDataSet::Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) {
  CheckActive();
  const std::vector<TField*> fields = KeyFieldList(*this, keyFields);
  if (Filtered()) {
    // The filter may depend on more than the records: apply it afresh before searching.
    const TBookmark bookmark = GetBookmark();
    recordSet_->FilterUpdated();
    Resync({});
    if (!bookmark.IsEmpty() && BookmarkValid(bookmark)) GotoBookmark(bookmark);
    else First();
  }
  std::vector<TFieldDesc*> descs;
  for (TField* field : fields) descs.push_back(GetFieldDesc(field));
  if (!FindRecordByFields(descs, keyValues, true, {})) return Null();

  // The temporary buffer holds the found record: read it as the calculation buffer.
  struct TCalcScope {
    explicit TCalcScope(TMemDataSet& dataSet) : dataSet_(dataSet), saved_(dataSet.SetTempState(dsCalcFields)) {}
    ~TCalcScope() { dataSet_.RestoreState(saved_); }
    TMemDataSet& dataSet_;
    TDataSetState saved_;
  } scope(*this);
  CalculateFields(TempBuffer());
  return FieldValues(resultFields);
}

bool TMemDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  UpdateCursorPos();
  CursorPosChanged();

  // FindFirst and its kin honour the filter even while Filtered is off.
  const bool installFilter = !Filtered();
  auto uninstall = [&]() {
    if (!installFilter) return;
    InstallFilter(false);
    recordSet_->FilterUpdated();
  };
  if (installFilter) {
    InstallFilter(true);
    recordSet_->FilterUpdated();
  }
  TRecordBuffer temp = TempBuffer();
  FreeRefComplexFields(temp);
  bool found = false;
  try {
    if (goForward) {
      if (restart) recordSet_->SetToBegin();
      recordSet_->GetNextRecord(temp);
    } else {
      if (restart) recordSet_->SetToEnd();
      recordSet_->GetPriorRecord(temp);
    }
    found = !recordSet_->GetBOF() && !recordSet_->GetEOF();
  } catch (...) {
    uninstall();
    throw;
  }
  uninstall();
  if (found) {
    SetFound(true);
    Resync({rmExact, rmCenter});
    DoAfterScroll();
  }
  return found;
}

// ---- Filters ----

void TMemDataSet::InstallFilter(bool install) {
  if (!recordSet_) return;
  recordSet_->OnFilterRecord = nullptr;
  recordSet_->SetFilterText("");
  if (!install) return;
  recordSet_->SetFilterCaseInsensitive(FilterOptions().Contains(foCaseInsensitive));
  recordSet_->SetFilterNoPartialCompare(FilterOptions().Contains(foNoPartialCompare));
  if (OnFilterRecord().Assigned())
    recordSet_->OnFilterRecord = TFilterRecordHook(this, &TMemDataSet::FilterRecordCallback);
  if (!Trim(Filter()).empty()) recordSet_->SetFilterText(Filter());
}

bool TMemDataSet::FilterRecordCallback(void* recBuf) {
  // The handler reads the record under test through the filter state's buffer.
  struct TFilterScope {
    TFilterScope(TMemDataSet& dataSet, void* record)
        : dataSet_(dataSet), savedState_(dataSet.SetTempState(dsFilter)), savedBuffer_(dataSet.filterBuffer_) {
      dataSet_.filterBuffer_ = static_cast<TRecordBuffer>(record);
    }
    ~TFilterScope() {
      dataSet_.filterBuffer_ = savedBuffer_;
      dataSet_.RestoreState(savedState_);
    }
    TMemDataSet& dataSet_;
    TDataSetState savedState_;
    TRecordBuffer savedBuffer_;
  } scope(*this, recBuf);
  bool accept = true;
  try {
    OnFilterRecord()(this, accept);
  } catch (const Exception&) {
    // The answer is the accept value as the handler last set it.
    InternalHandleException();
  }
  return accept;
}

void TMemDataSet::SetFiltered(bool value) {
  if (Active()) {
    CheckBrowseMode();
    UpdateCursorPos();
  }
  if (value == Filtered()) return;
  InstallFilter(value);
  TDataSet::SetFiltered(value);
  if (Active()) {
    recordSet_->FilterUpdated();
    Resync({});
    First();
  }
}

void TMemDataSet::SetFilterText(const AnsiString& text) {
  if (Active()) {
    CheckBrowseMode();
    UpdateCursorPos();
  }
  if (text != Filter() && recordSet_) {
    recordSet_->SetFilterCaseInsensitive(FilterOptions().Contains(foCaseInsensitive));
    recordSet_->SetFilterNoPartialCompare(FilterOptions().Contains(foNoPartialCompare));
    SetStoreFilterText(*recordSet_, Filtered() && !Trim(text).empty() ? text : AnsiString());
  }
  TDataSet::SetFilterText(text);
  if (Active() && Filtered()) {
    recordSet_->FilterUpdated();
    Resync({});
    First();
  }
}

void TMemDataSet::SetFilterOptions(TFilterOptions options) {
  if (Active()) {
    CheckBrowseMode();
    UpdateCursorPos();
  }
  if (options != FilterOptions() && recordSet_) {
    recordSet_->SetFilterCaseInsensitive(options.Contains(foCaseInsensitive));
    recordSet_->SetFilterNoPartialCompare(options.Contains(foNoPartialCompare));
    SetStoreFilterText(*recordSet_, Filtered() && !Trim(Filter()).empty() ? Filter() : AnsiString());
  }
  TDataSet::SetFilterOptions(options);
  if (Active() && Filtered()) {
    recordSet_->FilterUpdated();
    Resync({});
    First();
  }
}

void TMemDataSet::SetOnFilterRecord(const TFilterRecordEvent& handler) {
  if (Active()) {
    CheckBrowseMode();
    UpdateCursorPos();
  }
  TDataSet::SetOnFilterRecord(handler);
  if (recordSet_) {
    if (Filtered() && handler.Assigned())
      recordSet_->OnFilterRecord = TFilterRecordHook(this, &TMemDataSet::FilterRecordCallback);
    else
      recordSet_->OnFilterRecord = nullptr;
  }
  if (Active()) {
    recordSet_->FilterUpdated();
    Resync({});
    First();
  }
}

// ---- Index field names ----

void TMemDataSet::SetIndexFieldNames(const AnsiString& value) {
  if (Active()) {
    CheckBrowseMode();
    UpdateCursorPos();
  }
  if (auto* memData = dynamic_cast<TMemData*>(recordSet_.get())) {
    const AnsiString previous = memData->IndexFieldNames();
    try {
      memData->SetIndexFieldNames(value);
    } catch (const Exception&) {
      // The store keeps a rejected text and drops its order: give it back the order it had, or
      // it would fail again at the next open.
      memData->SetIndexFieldNames(previous);
      throw;
    }
    if (Active() && !memData->SortColumns().empty()) Resync({});
  }
  indexFieldNames_ = value;
}

}  // namespace tervane
