#include "data/memory/mapping/MapRules.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/memory/mapping/DBTypeInfos.h"
#include "data/memory/mapping/DataMappingErrors.h"
#include "data/memory/store/DataTypes.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

constexpr Word kNumeric = 501;  // length and scale
constexpr Word kVarChar = 502;  // length only
constexpr Word kBool = 503;     // neither

// The registry is process-wide: each test fills it and empties it again.
class MapRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DBTypeInfos().Clear();
    DBTypeInfos().Add(kNumeric, "Numeric", true, true);
    DBTypeInfos().Add(kVarChar, "VarChar", true, false);
    DBTypeInfos().Add(kBool, "Bool", false, false);
  }
  void TearDown() override { DBTypeInfos().Clear(); }
};

TEST_F(MapRulesTest, RegistryFindsTheFirstEntryOfACode) {
  DBTypeInfos().Add(kNumeric, "Duplicate", false, false);
  EXPECT_EQ(DBTypeInfos().Count(), 4);
  EXPECT_EQ(DBTypeInfos().FindTypeInfo(kNumeric)->Name(), "Numeric");
  EXPECT_EQ(DBTypeInfos().FindTypeInfo(999), nullptr);
  EXPECT_EQ(DBTypeInfos().Items(1)->Name(), "VarChar");
  EXPECT_THROW(DBTypeInfos().Items(4), Exception);
}

TEST_F(MapRulesTest, CheckDBTypeInfoTable) {
  struct Case {
    Word type;
    Integer lenMin, lenMax, scaleMin, scaleMax;
    bool noFieldName;
    const char* error;  // null: accepted
  };
  const std::vector<Case> cases = {
      {0, -1, -1, -1, -1, true, "Database type is not defined"},
      {0, 5, 7, 1, 2, false, nullptr},  // a name rule needs no type, bounds are not looked at
      {777, -1, -1, -1, -1, true, "Unsupported database type: 777"},
      {kNumeric, 1, 10, 0, 4, true, nullptr},
      {kNumeric, 5, 3, -1, -1, true, nullptr},  // min above max is accepted
      {kVarChar, 1, 100, -1, -1, false, nullptr},
      {kVarChar, -1, -1, -1, 2, true, "Scale cannot be specified for the \"VarChar\" database type"},
      {kBool, 10, -1, -1, -1, true, "Length cannot be specified for the \"Bool\" database type"},
      {kBool, -1, 3, -1, -1, true, "Length cannot be specified for the \"Bool\" database type"},
      // both given: the length is reported
      {kBool, 1, 2, 1, 2, true, "Length cannot be specified for the \"Bool\" database type"},
      {kBool, -1, -1, 0, -1, true, "Scale cannot be specified for the \"Bool\" database type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    if (c.error) {
      try {
        DBTypeInfos().CheckDBTypeInfo(c.type, c.lenMin, c.lenMax, c.scaleMin, c.scaleMax, c.noFieldName);
        ADD_FAILURE() << "accepted, expected " << c.error;
      } catch (const EInvalidDBTypeMapping& e) {
        EXPECT_EQ(e.Message(), c.error);
      }
    } else {
      EXPECT_NO_THROW(
          DBTypeInfos().CheckDBTypeInfo(c.type, c.lenMin, c.lenMax, c.scaleMin, c.scaleMax, c.noFieldName));
    }
  }
}

TEST_F(MapRulesTest, AddRuleKeepsEarlierRulesWhenOneIsRefused) {
  TCRMapRules rules;
  EXPECT_TRUE(rules.Enabled());
  TCRMapRule* first = rules.AddRule("PRICE", kNumeric, 1, 10, 0, 2, dtCurrency, 12, 2, true);
  EXPECT_THROW(rules.AddRule("", 0, -1, -1, -1, -1, dtInt32, -1, -1, false), EInvalidDBTypeMapping);
  EXPECT_THROW(rules.AddRule("", kBool, 1, -1, -1, -1, dtInt32, -1, -1, false), EDataTypeMappingError);
  ASSERT_EQ(rules.Count(), 1);
  EXPECT_EQ(rules.Items(0), first);
  EXPECT_EQ(first->FieldName(), "PRICE");
  EXPECT_EQ(first->DBType(), kNumeric);
  EXPECT_EQ(first->DBLengthMin(), 1);
  EXPECT_EQ(first->DBLengthMax(), 10);
  EXPECT_EQ(first->DBScaleMin(), 0);
  EXPECT_EQ(first->DBScaleMax(), 2);
  EXPECT_EQ(first->FieldType(), dtCurrency);
  EXPECT_EQ(first->FieldLength(), 12);
  EXPECT_EQ(first->FieldScale(), 2);
  EXPECT_TRUE(first->IgnoreErrors());
}

TEST_F(MapRulesTest, NewRuleIsOpenAndAssignCopiesEveryValue) {
  TCRMapRules rules;
  auto* fresh = static_cast<TCRMapRule*>(rules.Add());
  EXPECT_EQ(fresh->DBType(), 0);
  EXPECT_EQ(fresh->DBLengthMin(), -1);
  EXPECT_EQ(fresh->DBScaleMax(), -1);
  EXPECT_EQ(fresh->FieldLength(), -1);
  EXPECT_EQ(fresh->FieldScale(), -1);
  EXPECT_EQ(fresh->FieldType(), 0);
  EXPECT_FALSE(fresh->IgnoreErrors());

  TCRMapRule* source = rules.AddRule("Amount", kNumeric, 2, 3, 4, 5, dtBcd, 6, 7, true);
  fresh->Assign(source);
  EXPECT_EQ(fresh->FieldName(), "Amount");
  EXPECT_EQ(fresh->DBLengthMin(), 2);
  EXPECT_EQ(fresh->DBLengthMax(), 3);
  EXPECT_EQ(fresh->DBScaleMin(), 4);
  EXPECT_EQ(fresh->DBScaleMax(), 5);
  EXPECT_EQ(fresh->FieldType(), dtBcd);
  EXPECT_EQ(fresh->FieldLength(), 6);
  EXPECT_EQ(fresh->FieldScale(), 7);
  EXPECT_TRUE(fresh->IgnoreErrors());

  // Into a plain TMapRule everything but the field type.
  TMapRules plain(TCollectionItemClass::Of<TMapRule>());
  auto* target = static_cast<TMapRule*>(plain.Add());
  target->Assign(source);
  EXPECT_EQ(target->FieldName(), "Amount");
  EXPECT_EQ(target->FieldLength(), 6);
}

TEST_F(MapRulesTest, IsMatchTable) {
  TCRMapRules rules;
  struct Case {
    Integer lenMin, lenMax, scaleMin, scaleMax;
    Word type;
    Integer length, scale;
    bool match;
  };
  const std::vector<Case> cases = {
      {-1, -1, -1, -1, kNumeric, 100, 50, true},
      {-1, -1, -1, -1, kVarChar, 100, 50, false},  // other type
      {5, 10, -1, -1, kNumeric, 5, 0, true},
      {5, 10, -1, -1, kNumeric, 10, 0, true},
      {5, 10, -1, -1, kNumeric, 4, 0, false},
      {5, 10, -1, -1, kNumeric, 11, 0, false},
      {5, 10, -1, -1, kNumeric, -1, 0, true},  // unknown length fits any bound
      {5, 3, -1, -1, kNumeric, 4, 0, false},   // crossed bounds match only an unknown length
      {5, 3, -1, -1, kNumeric, -1, 0, true},
      {-1, -1, 1, 2, kNumeric, 9, 0, false},
      {-1, -1, 1, 2, kNumeric, 9, 3, false},
      {-1, -1, 1, 2, kNumeric, 9, 2, true},
      {-1, -1, 1, 2, kNumeric, 9, -1, true},  // unknown scale fits any bound
      {10, -1, -1, 2, kNumeric, 20, 0, true},
      {10, -1, -1, 2, kNumeric, 20, -5, true},  // negative scale is below no open bound
      {-1, 10, 0, -1, kNumeric, -5, 0, true},   // signed compare
  };
  for (const Case& c : cases) {
    auto* rule = static_cast<TCRMapRule*>(rules.Add());
    rule->SetDBType(kNumeric);
    rule->SetDBLengthMin(c.lenMin);
    rule->SetDBLengthMax(c.lenMax);
    rule->SetDBScaleMin(c.scaleMin);
    rule->SetDBScaleMax(c.scaleMax);
    EXPECT_EQ(TCRMapRules::IsMatch(*rule, c.type, c.length, c.scale), c.match)
        << c.lenMin << ".." << c.lenMax << " / " << c.scaleMin << ".." << c.scaleMax << " for " << c.length
        << "," << c.scale;
  }
}

TEST_F(MapRulesTest, DetectFieldNameRule) {
  TCRMapRules rules;
  TCRMapRule* noName = rules.AddRule("", kNumeric, -1, -1, -1, -1, dtInt32, -1, -1, false);
  TCRMapRule* priceNarrow = rules.AddRule("Price", kNumeric, 1, 4, -1, -1, dtInt16, -1, -1, false);
  TCRMapRule* priceAny = rules.AddRule("price", 0, -1, -1, -1, -1, dtString, 30, -1, false);
  TCRMapRule* umlaut = rules.AddRule("Stra\xC3\x9F" "e\xC3\xA4", kVarChar, -1, -1, -1, -1, dtString, -1, -1, false);

  EXPECT_EQ(rules.DetectFieldNameRule("PRICE", kNumeric, 3, 0), priceNarrow);
  EXPECT_EQ(rules.DetectFieldNameRule("PRICE", kNumeric, 9, 0), priceAny);  // type rule does not fit: go on
  EXPECT_EQ(rules.DetectFieldNameRule("pRiCe", kBool, 77, 3), priceAny);     // no type: any type
  EXPECT_EQ(rules.DetectFieldNameRule("PRICES", kNumeric, 3, 0), nullptr);
  EXPECT_EQ(rules.DetectFieldNameRule("", kNumeric, 3, 0), nullptr);  // nameless rules are never hit
  EXPECT_EQ(rules.DetectFieldNameRule("STRA\xC3\x9F" "E\xC3\xA4", kVarChar, 5, -1), umlaut);
  // Letters outside a to z compare exactly.
  EXPECT_EQ(rules.DetectFieldNameRule("STRA\xC3\x9F" "E\xC3\x84", kVarChar, 5, -1), nullptr);
  (void)noName;
}

TEST_F(MapRulesTest, DetectDBTypeRuleIgnoresNames) {
  TCRMapRules rules;
  rules.AddRule("A", 0, -1, -1, -1, -1, dtString, -1, -1, false);
  TCRMapRule* namedTyped = rules.AddRule("A", kNumeric, 1, 4, -1, -1, dtInt16, -1, -1, false);
  TCRMapRule* wide = rules.AddRule("", kNumeric, -1, -1, -1, -1, dtBcd, -1, -1, false);

  EXPECT_EQ(rules.DetectDBTypeRule(kNumeric, 3, 0), namedTyped);  // serves column B as well
  EXPECT_EQ(rules.DetectDBTypeRule(kNumeric, 12, 2), wide);
  EXPECT_EQ(rules.DetectDBTypeRule(kVarChar, 12, -1), nullptr);
  EXPECT_EQ(rules.DetectDBTypeRule(0, 12, -1), nullptr);  // a type-0 rule is not a type rule
}

TEST_F(MapRulesTest, BaseRulesClassHasNoConverterManager) {
  TCRMapRulesClass cls = TCRMapRulesClass::Of<TCRMapRules>();
  auto rules = cls.Create();
  EXPECT_TRUE(rules->Enabled());
  EXPECT_THROW(rules->GetConverterManager(), EAssertionFailed);
}

}  // namespace
}  // namespace tervane
