#pragma once
// TPersistent: an object whose state can be copied from another with Assign. A class copies what
// it knows in Assign and falls back to the source's AssignTo, which can copy into classes it knows;
// when neither knows the other, EConvertError "Cannot assign a <source> to a <target>".

#include "platform/core/ClassInfo.h"
#include "platform/core/Exceptions.h"

namespace tervane {

class TPersistent : public TObject {
  TERVANE_CLASS(TPersistent, TObject)

 public:
  virtual void Assign(const TPersistent* source) {
    if (source) {
      source->AssignTo(this);
    } else {
      AssignError(nullptr);
    }
  }

 protected:
  virtual void AssignTo(TPersistent* dest) const { dest->AssignError(this); }

  [[noreturn]] void AssignError(const TPersistent* source) const {
    throw EConvertError(AnsiString("Cannot assign a ") + (source ? source->ClassName() : "nil") + " to a " +
                        ClassName());
  }
};

}  // namespace tervane
