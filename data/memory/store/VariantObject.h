#pragma once
// TVariantObject: one Variant value shared by reference; a Variant field of a record refers to one.

#include "data/memory/utilities/SharedObject.h"
#include "platform/values/Variant.h"

namespace tervane {

class TVariantObject : public TSharedObject {
  TERVANE_CLASS(TVariantObject, TSharedObject)

 public:
  TVariantObject() = default;

  const Variant& Value() const { return value_; }
  void SetValue(const Variant& value) { value_ = value; }

 protected:
  ~TVariantObject() override = default;

 private:
  Variant value_;
};

}  // namespace tervane
