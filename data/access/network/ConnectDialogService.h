#pragma once
// TConnectDialogService: a provider's answers to a connect dialog (its default database, and the
// dialog's numeric and Boolean questions). A provider names its class; the base knows no
// properties.

#include "data/access/common/PropIds.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class TConnectDialogService : public TObject {
  TERVANE_CLASS(TConnectDialogService, TObject)

 public:
  TConnectDialogService() = default;

  // The base knows no property: EAssertionFailed whose message is the id.
  virtual bool SetProp(TPropId id, const Variant& value);
  virtual bool GetProp(TPropId id, Variant& value);
  // The dialog's two numeric questions: 1 and 0 in the base.
  virtual Integer GetConnectMode() const { return 1; }
  virtual Integer GetDatabaseMode() const { return 0; }
  // Empty in the base.
  virtual AnsiString GetDefaultDatabase() const { return AnsiString(); }
  // The dialog's five Boolean questions: true in the base.
  virtual bool UseDatabaseHistory() const { return true; }
  virtual bool UseServerHistory() const { return true; }
  virtual bool UsernameEnabled() const { return true; }
  virtual bool PasswordEnabled() const { return true; }
  virtual bool ServerEnabled() const { return true; }
};

using TConnectDialogServiceClass = TMetaClass<TConnectDialogService>;

}  // namespace tervane
