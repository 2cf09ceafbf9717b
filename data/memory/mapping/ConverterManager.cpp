/*
 * Keeps two lists of conversions and looks them up by data type. Fetch converters are picked by
 * database type, length, scale and destination type; their list starts empty and is filled through
 * the Add methods. On-demand converters are picked by a source and destination pair, and the
 * constructor registers the built-in pairs. Both lookups walk their list from the front and take
 * the first match, so registration order decides between overlapping entries. The functions at the
 * end combine a map rule with a converter found here into the length and scale of the mapped
 * field.
 */
#include "data/memory/mapping/ConverterManager.h"

#include <initializer_list>

#include "data/memory/mapping/MapRules.h"
#include "data/memory/store/DataTypes.h"
#include "platform/classes/List.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

constexpr std::initializer_list<Word> kNumericFamily = {dtBoolean, dtInt8,   dtUInt8, dtInt16, dtUInt16,   dtInt32,
                                                        dtUInt32,  dtInt64,  dtFloat, dtMoney, dtCurrency, dtBcd};
// IsStringType below names the same four types. Registration uses this list and the default length
// uses the function, so a new string type has to go into both; the same holds for kBytes and
// IsBytesType.
constexpr std::initializer_list<Word> kStrings = {dtString, dtHeapString, dtWideString, dtHeapWideString};
constexpr std::initializer_list<Word> kBytes = {dtBytes, dtVarBytes, dtHeapVarBytes};
constexpr std::initializer_list<Word> kDateTimes = {dtDate, dtTime, dtDateTime, dtSQLTimeStamp};

bool IsDecimal(Word t) { return t == dtCurrency || t == dtBcd; }
bool IsStringType(Word t) {
  return t == dtString || t == dtHeapString || t == dtWideString || t == dtHeapWideString;
}
bool IsBytesType(Word t) { return t == dtBytes || t == dtVarBytes || t == dtHeapVarBytes; }

// -1 means "not given" on either side: such a value fits every range, and such a bound sets no
// limit. Bounds are inclusive, so with 1 to 9 both 1 and 9 fit, 10 does not, and -1 does.
bool InRange(Integer value, Integer min, Integer max) {
  if (value == -1) return true;
  if (min != -1 && value < min) return false;
  if (max != -1 && value > max) return false;
  return true;
}

}  // namespace

TConverterManager::TConverterManager() { RegisterOnDemandConverters(); }

// The lists own their entries, so pointers returned by the lookups must not be used after this.
TConverterManager::~TConverterManager() {
  fetchConverters_.clear();
  onDemandConverters_.clear();
}

// Matches any length and scale, and the internal type is the destination type itself.
void TConverterManager::AddFetchConverter(Word dbType, Word destDataType) {
  AddRangedFetchConverter(dbType, -1, -1, -1, -1, destDataType, destDataType, nullptr, nullptr);
}

void TConverterManager::AddFetchConverterEx(Word dbType, Word destDataType, Word internalDataType,
                                            TCalcSizeProc calcLength, TCalcSizeProc calcScale) {
  AddRangedFetchConverter(dbType, -1, -1, -1, -1, destDataType, internalDataType, calcLength, calcScale);
}

void TConverterManager::AddRangedFetchConverter(Word dbType, Integer dbLengthMin, Integer dbLengthMax,
                                                Integer dbScaleMin, Integer dbScaleMax, Word destDataType,
                                                Word internalDataType, TCalcSizeProc calcLength,
                                                TCalcSizeProc calcScale) {
  // Entries are appended without a check for duplicates. Where ranges overlap, the narrower one
  // has to be added first or the wider one hides it.
  fetchConverters_.push_back(std::make_unique<TFetchConverter>(dbType, dbLengthMin, dbLengthMax, dbScaleMin,
                                                               dbScaleMax, destDataType, internalDataType,
                                                               calcLength, calcScale));
}

void TConverterManager::AddOnDemandConverter(Word sourceDataType, Word destDataType, TDataConvertProc getDataConverter,
                                             TDataConvertProc putDataConverter, TCalcSizeProc calcLength,
                                             TCalcSizeProc calcScale) {
  onDemandConverters_.push_back(std::make_unique<TOnDemandConverter>(sourceDataType, destDataType, getDataConverter,
                                                                     putDataConverter, calcLength, calcScale));
}

TFetchConverter* TConverterManager::DetectFetchConverter(Word dbType, Integer dbLength, Integer dbScale,
                                                         Word destDataType) const {
  for (const auto& c : fetchConverters_) {
    if (c->DBType() != dbType || c->DestDataType() != destDataType) continue;
    // A length or scale of -1 passes here, so a column of unknown size gets the first entry
    // registered for its pair of types.
    if (InRange(dbLength, c->DBLengthMin(), c->DBLengthMax()) && InRange(dbScale, c->DBScaleMin(), c->DBScaleMax()))
      return c.get();
  }
  return nullptr;
}

// The pair is directed: a converter from dtMemo to dtString is not found when asked for dtString
// to dtMemo. Null means that no such pair is registered.
TOnDemandConverter* TConverterManager::DetectOnDemandConverter(Word sourceDataType, Word destDataType) const {
  for (const auto& c : onDemandConverters_) {
    if (c->SourceDataType() == sourceDataType && c->DestDataType() == destDataType) return c.get();
  }
  return nullptr;
}

TOnDemandConverter* TConverterManager::OnDemandConverters(Integer index) const {
  if (index < 0 || index >= OnDemandConverterCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return onDemandConverters_[static_cast<size_t>(index)].get();
}

void TConverterManager::RegisterOnDemandConverters() {
  // One converter per pair: the routine of the pair reads, the routine of its mirror writes.
  auto add = [this](Word source, Word dest, TCalcSizeProc calcLength, TCalcSizeProc calcScale) {
    AddOnDemandConverter(source, dest, TDataConverters::Find(source, dest), TDataConverters::Find(dest, source),
                         calcLength, calcScale);
  };
  // Pairs without size routines leave the length to MappedFieldLength: a dtInt32 column mapped to
  // dtString gets 20 unless the rule states a length.
  auto addPlain = [&](Word source, std::initializer_list<Word> dests) {
    for (Word dest : dests) add(source, dest, nullptr, nullptr);
  };

  for (Word source : {dtBoolean, dtInt8, dtUInt8, dtInt16, dtUInt16, dtInt32, dtUInt32, dtInt64, dtFloat, dtMoney}) {
    for (Word dest : kNumericFamily) {
      // These types get no converter to themselves, so looking up dtInt32 to dtInt32 gives null.
      if (dest == source) continue;
      if (IsDecimal(dest)) {
        add(source, dest, &TSizeConverters::ZeroSize, &TSizeConverters::ZeroSize);
      } else {
        add(source, dest, nullptr, nullptr);
      }
    }
    addPlain(source, kStrings);
    addPlain(source, kBytes);
  }
  // Unlike the loop above, this one does not skip the source type: dtCurrency to dtCurrency and
  // dtBcd to dtBcd are registered too, and carry size routines for length and scale.
  for (Word source : {dtCurrency, dtBcd}) {
    for (Word dest : kNumericFamily) {
      if (IsDecimal(dest)) {
        add(source, dest, &TSizeConverters::SameSize, &TSizeConverters::SameSize);
      } else {
        add(source, dest, nullptr, nullptr);
      }
    }
    addPlain(source, kStrings);
    addPlain(source, kBytes);
  }
  // dtDate and dtTime convert to the combined types but not to each other.
  for (Word source : {dtDate, dtTime}) {
    addPlain(source, {dtDateTime, dtSQLTimeStamp});
    addPlain(source, kStrings);
    addPlain(source, kBytes);
  }
  addPlain(dtDateTime, {dtDate, dtTime, dtSQLTimeStamp});
  addPlain(dtDateTime, kStrings);
  addPlain(dtDateTime, kBytes);
  addPlain(dtSQLTimeStamp, {dtDate, dtTime, dtDateTime});
  addPlain(dtSQLTimeStamp, kStrings);
  addPlain(dtSQLTimeStamp, kBytes);

  for (Word source : {dtString, dtWideString, dtHeapString, dtHeapWideString}) {
    const bool wide = source == dtWideString || source == dtHeapWideString;
    for (Word dest : kNumericFamily) {
      if (IsDecimal(dest)) {
        add(source, dest, &TSizeConverters::ZeroSize, &TSizeConverters::ZeroSize);
      } else {
        add(source, dest, nullptr, nullptr);
      }
    }
    addPlain(source, kDateTimes);
    for (Word dest : kStrings) add(source, dest, &TSizeConverters::SameSize, nullptr);
    // A UTF-16 unit takes two bytes, so 10 wide characters need 20 bytes; the loop from bytes to
    // strings further down picks the halving routine for the way back.
    for (Word dest : kBytes) add(source, dest, wide ? &TSizeConverters::DoubledSize : &TSizeConverters::SameSize, nullptr);
    add(source, dtGuid, &TSizeConverters::GuidStringSize, nullptr);
  }

  // The large types appear only as sources, apart from conversions among themselves. Writing back
  // to them goes through the put routine of the same entry.
  addPlain(dtMemo, {dtString, dtWideString, dtHeapString, dtHeapWideString, dtWideMemo});
  addPlain(dtWideMemo, {dtString, dtWideString, dtHeapString, dtHeapWideString, dtMemo});
  addPlain(dtBlob, {dtString, dtHeapString, dtWideString, dtHeapWideString, dtMemo, dtWideMemo});

  for (Word source : {dtBytes, dtVarBytes, dtHeapVarBytes}) {
    for (Word dest : kNumericFamily) {
      if (IsDecimal(dest)) {
        add(source, dest, &TSizeConverters::ZeroSize, &TSizeConverters::ZeroSize);
      } else {
        add(source, dest, nullptr, nullptr);
      }
    }
    addPlain(source, kDateTimes);
    for (Word dest : kStrings) {
      const bool wide = dest == dtWideString || dest == dtHeapWideString;
      add(source, dest, wide ? &TSizeConverters::HalvedSize : &TSizeConverters::SameSize, nullptr);
    }
    for (Word dest : kBytes) add(source, dest, &TSizeConverters::SameSize, nullptr);
  }
  // Together with the dtGuid line in the string loop this makes strings the only partners of
  // dtGuid.
  for (Word dest : kStrings) add(dtGuid, dest, &TSizeConverters::GuidStringSize, nullptr);
}

// A length in the rule wins, 0 included, since only a negative one counts as not set. Next comes
// the converter's routine, then 20 for string and byte targets, and last the column's own length.
// The converter may be null.
Integer MappedFieldLength(const TCRMapRule& rule, const TOnDemandConverter* converter, Integer columnLength) {
  if (rule.FieldLength() >= 0) return rule.FieldLength();
  if (converter && converter->CalcLength()) return converter->CalcLength()(columnLength);
  if (IsStringType(rule.FieldType()) || IsBytesType(rule.FieldType())) return 20;
  return columnLength;
}

Integer MappedFieldScale(const TCRMapRule& rule, const TOnDemandConverter* converter, Integer columnScale) {
  if (rule.FieldScale() >= 0) return rule.FieldScale();
  if (converter && converter->CalcScale()) return converter->CalcScale()(columnScale);
  // There is no default by type as there is for the length: without a rule or a routine, a column
  // scale of 2 stays 2 whatever the target type.
  return columnScale;
}

}  // namespace tervane
