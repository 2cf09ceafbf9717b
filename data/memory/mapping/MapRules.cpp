/*
 * Stores mapping rules and finds the one that applies to a column, either by name or by database
 * type. AddRule validates against the global type registry before it appends. Both lookups walk
 * the collection from index 0 and return the first fit, so the order of adding decides between
 * overlapping rules; IsMatch holds their shared comparison of type, length and scale. The lookups
 * do not consult Enabled, so that test is left to the caller.
 */
#include "data/memory/mapping/MapRules.h"

#include "data/memory/mapping/DBTypeInfos.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

// Bytes outside a to z pass unchanged, so the comparison does not depend on the locale and
// accented letters must match exactly.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameAsciiCase(const AnsiString& a, const AnsiString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace

void TMapRule::AssignTo(TPersistent* dest) const {
  auto* rule = dynamic_cast<TMapRule*>(dest);
  if (!rule) return;
  rule->fieldName_ = fieldName_;
  rule->dbType_ = dbType_;
  rule->dbLengthMin_ = dbLengthMin_;
  rule->dbLengthMax_ = dbLengthMax_;
  rule->dbScaleMin_ = dbScaleMin_;
  rule->dbScaleMax_ = dbScaleMax_;
  rule->fieldLength_ = fieldLength_;
  rule->fieldScale_ = fieldScale_;
  rule->ignoreErrors_ = ignoreErrors_;
}

void TCRMapRule::AssignTo(TPersistent* dest) const {
  TMapRule::AssignTo(dest);
  if (auto* rule = dynamic_cast<TCRMapRule*>(dest)) rule->fieldType_ = fieldType_;
}

TCRMapRule* TCRMapRules::AddRule(const AnsiString& fieldName, Word dbType, Integer dbLengthMin,
                                 Integer dbLengthMax, Integer dbScaleMin, Integer dbScaleMax, Word fieldType,
                                 Integer fieldLength, Integer fieldScale, bool ignoreErrors) {
  // Must run before Add, or a refused rule would stay in the collection half filled.
  DBTypeInfos().CheckDBTypeInfo(dbType, dbLengthMin, dbLengthMax, dbScaleMin, dbScaleMax, fieldName.empty());
  auto* rule = static_cast<TCRMapRule*>(Add());
  rule->SetFieldName(fieldName);
  rule->SetDBType(dbType);
  rule->SetDBLengthMin(dbLengthMin);
  rule->SetDBLengthMax(dbLengthMax);
  rule->SetDBScaleMin(dbScaleMin);
  rule->SetDBScaleMax(dbScaleMax);
  rule->SetFieldType(fieldType);
  rule->SetFieldLength(fieldLength);
  rule->SetFieldScale(fieldScale);
  rule->SetIgnoreErrors(ignoreErrors);
  return rule;
}

bool TCRMapRules::IsMatch(const TCRMapRule& rule, Word dbType, Integer dbLength, Integer dbScale) {
  if (rule.DBType() != dbType) return false;
  // With bounds 10 to 20, a column length of 9 fails, while 10, 20 and -1 pass.
  if (dbLength != -1) {
    if (rule.DBLengthMin() != -1 && dbLength < rule.DBLengthMin()) return false;
    if (rule.DBLengthMax() != -1 && dbLength > rule.DBLengthMax()) return false;
  }
  if (dbScale == -1) return true;
  if (rule.DBScaleMin() != -1 && dbScale < rule.DBScaleMin()) return false;
  if (rule.DBScaleMax() != -1 && dbScale > rule.DBScaleMax()) return false;
  return true;
}

TCRMapRule* TCRMapRules::DetectFieldNameRule(const AnsiString& fieldName, Word dbType, Integer dbLength,
                                             Integer dbScale) const {
  for (Integer i = 0; i < Count(); ++i) {
    TCRMapRule* rule = Items(i);
    if (rule->FieldName().empty() || !SameNameAsciiCase(rule->FieldName(), fieldName)) continue;
    // Type 0 accepts the column on its name alone, and the rule's bounds are not consulted.
    if (rule->DBType() == 0 || IsMatch(*rule, dbType, dbLength, dbScale)) return rule;
  }
  return nullptr;
}

TCRMapRule* TCRMapRules::DetectDBTypeRule(Word dbType, Integer dbLength, Integer dbScale) const {
  for (Integer i = 0; i < Count(); ++i) {
    TCRMapRule* rule = Items(i);
    // Without the test for 0, a name-only rule would match a column whose own type code is 0.
    if (rule->DBType() != 0 && IsMatch(*rule, dbType, dbLength, dbScale)) return rule;
  }
  return nullptr;
}

TConverterManager* TCRMapRules::GetConverterManager() const {
  Assert(false, "CRDataTypeMap", __LINE__, "The rules class has no converter manager");
  return nullptr;
}

}  // namespace tervane
