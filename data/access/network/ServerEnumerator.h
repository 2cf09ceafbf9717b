#pragma once
// TCRServerEnumerator: the base of a provider's list of the machines that run its server, which
// a connect dialog offers in its server list. A provider's enumerator asks the process's net
// manager (NetManager.h) with its own service keyword; the base knows no properties and lists
// nothing.

#include "data/access/common/PropIds.h"
#include "platform/classes/Strings.h"
#include "platform/core/ClassInfo.h"
#include "platform/values/Variant.h"

namespace tervane {

class TCRServerEnumerator : public TObject {
  TERVANE_CLASS(TCRServerEnumerator, TObject)

 public:
  TCRServerEnumerator() = default;

  // The base knows no property: EAssertionFailed whose message is the id.
  virtual bool SetProp(TPropId id, const Variant& value);
  virtual bool GetProp(TPropId id, Variant& value);

  // Fills `list` with the machines found; the base only clears it.
  virtual void GetServerList(TStrings& list);
};

using TCRServerEnumeratorClass = TMetaClass<TCRServerEnumerator>;

}  // namespace tervane
