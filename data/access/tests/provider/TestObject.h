#pragma once
// The test provider's object, array and nested-table values: each attribute's exchange form kept
// by its path (CITY, LINES[0]); a missing path is a null attribute. Text attributes are kept up to
// their terminating zero, the others in the size of an 8-byte slot.

#include <map>
#include <string>

#include "data/memory/store/ObjectTypes.h"

namespace tervane::testing {

class TTestObject : public TDBObject {
  TERVANE_CLASS(TTestObject, TDBObject)

 public:
  explicit TTestObject(TObjectType* type) { SetObjectType(type); }

  void GetAttributeValue(const AnsiString& path, void*& value, bool& borrowed, bool& isNull) override;
  void SetAttributeValue(const AnsiString& path, const void* value) override;
  bool GetAttributeIsNull(const AnsiString& path) override { return values_.count(path) == 0; }
  void CopyFrom(const TTestObject& source) { values_ = source.values_; }

 protected:
  ~TTestObject() override = default;

 private:
  std::map<AnsiString, std::string> values_;
};

}  // namespace tervane::testing
