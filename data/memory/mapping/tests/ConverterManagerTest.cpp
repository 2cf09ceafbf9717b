#include "data/memory/mapping/ConverterManager.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "data/memory/store/DataTypes.h"
#include "data/memory/mapping/MapRules.h"

namespace tervane {
namespace {

TEST(ConverterManager, RegistersEverySupportedPairOnceWithBothRoutines) {
  TConverterManager manager;
  EXPECT_EQ(manager.ProviderTypeBase(), 0);
  ASSERT_EQ(manager.OnDemandConverterCount(), 441);
  std::set<std::pair<Word, Word>> pairs;
  for (Integer i = 0; i < manager.OnDemandConverterCount(); ++i) {
    TOnDemandConverter* c = manager.OnDemandConverters(i);
    SCOPED_TRACE(testing::Message() << c->SourceDataType() << " -> " << c->DestDataType());
    EXPECT_TRUE(pairs.insert({c->SourceDataType(), c->DestDataType()}).second);
    EXPECT_NE(c->GetDataConverter(), nullptr);
    EXPECT_NE(c->PutDataConverter(), nullptr);
    EXPECT_NE(c->DestDataType(), dtBlob);
  }
}

// The registration order, pair by pair: a lookup takes the first match, so the order is behaviour.
// Built from the rows of the registry: numbers (boolean first), currency and BCD, date and time,
// date-time, time stamp, texts, memos, blob, byte strings, GUID.
TEST(ConverterManager, RegistersThePairsInTheRegistrysOrder) {
  using Codes = std::vector<Word>;
  const Codes numbers = {dtBoolean, dtInt8, dtUInt8, dtInt16, dtUInt16, dtInt32, dtUInt32, dtInt64, dtFloat, dtMoney,
                         dtCurrency, dtBcd};
  const Codes strings = {dtString, dtHeapString, dtWideString, dtHeapWideString};
  const Codes bytes = {dtBytes, dtVarBytes, dtHeapVarBytes};
  const Codes dates = {dtDate, dtTime, dtDateTime, dtSQLTimeStamp};
  std::vector<std::pair<Word, Word>> expected;
  auto row = [&](Word source, std::initializer_list<Codes> groups) {
    for (const Codes& group : groups)
      for (Word dest : group) expected.emplace_back(source, dest);
  };
  for (Word source : Codes(numbers.begin(), numbers.end() - 2)) {
    Codes others;
    for (Word code : numbers)
      if (code != source) others.push_back(code);
    row(source, {others, strings, bytes});
  }
  for (Word source : {dtCurrency, dtBcd}) row(source, {numbers, strings, bytes});
  for (Word source : {dtDate, dtTime}) row(source, {{dtDateTime, dtSQLTimeStamp}, strings, bytes});
  row(dtDateTime, {{dtDate, dtTime, dtSQLTimeStamp}, strings, bytes});
  row(dtSQLTimeStamp, {{dtDate, dtTime, dtDateTime}, strings, bytes});
  for (Word source : {dtString, dtWideString, dtHeapString, dtHeapWideString})
    row(source, {numbers, dates, strings, bytes, {dtGuid}});
  row(dtMemo, {{dtString, dtWideString, dtHeapString, dtHeapWideString, dtWideMemo}});
  row(dtWideMemo, {{dtString, dtWideString, dtHeapString, dtHeapWideString, dtMemo}});
  row(dtBlob, {strings, {dtMemo, dtWideMemo}});
  for (Word source : bytes) row(source, {numbers, dates, strings, bytes});
  row(dtGuid, {strings});
  ASSERT_EQ(expected.size(), 441u);

  TConverterManager manager;
  ASSERT_EQ(manager.OnDemandConverterCount(), 441);
  for (Integer i = 0; i < manager.OnDemandConverterCount(); ++i) {
    TOnDemandConverter* c = manager.OnDemandConverters(i);
    const auto& [source, dest] = expected[static_cast<std::size_t>(i)];
    EXPECT_EQ(c->SourceDataType(), source) << "row " << i;
    EXPECT_EQ(c->DestDataType(), dest) << "row " << i;
  }
}

TEST(ConverterManager, OnDemandLookups) {
  TConverterManager manager;
  const std::vector<std::pair<Word, Word>> absent = {
      {dtFloat, dtFloat}, {dtInt32, dtInt32}, {dtString, dtMemo}, {dtString, dtBlob}, {dtDate, dtTime},
      {dtDate, dtInt32},  {dtGuid, dtBytes},  {dtMemo, dtBytes},  {dtInt32, dtGuid}};
  for (auto [s, d] : absent) EXPECT_EQ(manager.DetectOnDemandConverter(s, d), nullptr) << s << "->" << d;
  const std::vector<std::pair<Word, Word>> present = {
      {dtCurrency, dtCurrency}, {dtBcd, dtBcd},        {dtString, dtString},   {dtHeapWideString, dtHeapWideString},
      {dtBytes, dtBytes},       {dtHeapVarBytes, dtHeapVarBytes}, {dtMemo, dtString}, {dtBlob, dtWideMemo},
      {dtVarBytes, dtBoolean},  {dtFloat, dtMoney}};
  for (auto [s, d] : present) EXPECT_NE(manager.DetectOnDemandConverter(s, d), nullptr) << s << "->" << d;

  // A pair and its mirror hold the same routines swapped.
  TOnDemandConverter* there = manager.DetectOnDemandConverter(dtInt16, dtString);
  TOnDemandConverter* back = manager.DetectOnDemandConverter(dtString, dtInt16);
  EXPECT_EQ(there->GetDataConverter(), back->PutDataConverter());
  EXPECT_EQ(there->PutDataConverter(), back->GetDataConverter());
}

TEST(ConverterManager, FetchConverterRanges) {
  TConverterManager manager;
  manager.AddRangedFetchConverter(513, 1, 4, 0, 0, dtInt32, dtInt16, nullptr, nullptr);
  manager.AddRangedFetchConverter(513, 10, -1, 0, 0, dtInt32, dtInt64, nullptr, nullptr);
  manager.AddFetchConverterEx(513, dtString, dtMemo, &TSizeConverters::SameSize, nullptr);
  manager.AddFetchConverter(513, dtString);  // the first registered wins
  manager.AddFetchConverter(600, dtFloat);

  struct Case {
    Word dbType;
    Integer length, scale;
    Word dest;
    Word internal;  // 0: none found
  };
  const std::vector<Case> cases = {
      {513, 3, 0, dtInt32, dtInt16},   {513, 4, -1, dtInt32, dtInt16}, {513, 5, 0, dtInt32, 0},
      {513, -1, 0, dtInt32, dtInt16},  {513, 12, 0, dtInt32, dtInt64}, {513, 12, 1, dtInt32, 0},
      {513, 12, -1, dtInt32, dtInt64}, {513, 99, 9, dtString, dtMemo}, {600, 7, 7, dtFloat, dtFloat},
      {600, 7, 7, dtString, 0},        {601, -1, -1, dtFloat, 0},
  };
  for (const Case& c : cases) {
    TFetchConverter* found = manager.DetectFetchConverter(c.dbType, c.length, c.scale, c.dest);
    EXPECT_EQ(found ? found->InternalDataType() : 0, c.internal)
        << c.dbType << " " << c.length << "," << c.scale << " -> " << c.dest;
  }
  EXPECT_EQ(manager.FetchConverterCount(), 5);
}

TEST(ConverterManager, MappedLengthAndScale) {
  TConverterManager manager;
  TCRMapRules rules;
  struct Case {
    Word columnType;
    Integer columnLength, columnScale;
    Word fieldType;
    Integer ruleLength, ruleScale;
    Integer length, scale;
  };
  const std::vector<Case> cases = {
      {dtInt32, 0, 0, dtString, -1, -1, 20, 0},       // no rule length, no calculator
      {dtWideString, 10, 0, dtBytes, -1, -1, 20, 0},  // doubled
      {dtBytes, 11, 0, dtWideString, -1, -1, 5, 0},   // halved
      {dtBytes, 11, 0, dtString, -1, -1, 11, 0},
      {dtString, 30, 0, dtGuid, -1, -1, 38, 0},
      {dtGuid, 38, 0, dtWideString, -1, -1, 38, 0},
      {dtInt32, 10, 0, dtBcd, -1, -1, 0, 0},          // zero size
      {dtBcd, 18, 4, dtCurrency, -1, -1, 18, 4},      // same size
      {dtBcd, 18, 4, dtCurrency, 10, 2, 10, 2},       // the rule's own values
      {dtInt32, 4, 0, dtInt64, -1, -1, 4, 0},         // the column's own
      {dtDate, 0, 0, dtVarBytes, -1, -1, 20, 0},
      {dtString, 8, 0, dtString, 0, -1, 0, 0},        // 0 is a rule value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columnType << " -> " << c.fieldType);
    auto* rule = static_cast<TCRMapRule*>(rules.Add());
    rule->SetFieldType(c.fieldType);
    rule->SetFieldLength(c.ruleLength);
    rule->SetFieldScale(c.ruleScale);
    TOnDemandConverter* converter = manager.DetectOnDemandConverter(c.columnType, c.fieldType);
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(MappedFieldLength(*rule, converter, c.columnLength), c.length);
    EXPECT_EQ(MappedFieldScale(*rule, converter, c.columnScale), c.scale);
  }
}

}  // namespace
}  // namespace tervane
