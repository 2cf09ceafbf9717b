#pragma once
// The update statements of a universal dataset: its insert, modify, delete, lock and refresh
// texts and statement components, which may be universal datasets and statements only.

#include "data/access/components/DAUpdateSQL.h"

namespace tervane {

class TUniUpdateSQL : public TCustomDAUpdateSQL {
  TERVANE_CLASS(TUniUpdateSQL, TCustomDAUpdateSQL)

 public:
  explicit TUniUpdateSQL(TComponent* owner) : TCustomDAUpdateSQL(owner) {}

  // TCustomUniDataSet and TUniSQL.
  const TClassInfo& DataSetClass() const override;
  const TClassInfo& SQLClass() const override;
};

}  // namespace tervane
