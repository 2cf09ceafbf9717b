#pragma once
// TPgServerEnumerator: the machines that run a PostgreSQL server, as the connect dialog lists
// them: those whose services match "postgresql", from the process's net manager.

#include "data/access/network/ServerEnumerator.h"

namespace tervane {

class TPgServerEnumerator : public TCRServerEnumerator {
  TERVANE_CLASS(TPgServerEnumerator, TCRServerEnumerator)

 public:
  TPgServerEnumerator() = default;

  // A scan at most every 120 seconds, waiting at most one second for its answers.
  void GetServerList(TStrings& list) override;
};

}  // namespace tervane
