#pragma once
// TDADataSetService: the service of a server dataset. The dataset asks it, around opening,
// executing and closing, for what depends on the server and the updating table: the server's row
// count, how parameters are written, whether a statement is running, and it tells it when a
// cursor opened or closed and when the record set's fields changed. The base answers neutrally;
// the provider's service and the updater build on it.

#include "data/memory/dataset/DataSetService.h"
#include "platform/Types.h"

namespace tervane {

class TCustomDADataSet;
class TDAParams;

class TDADataSetService : public TDataSetService {
  TERVANE_CLASS(TDADataSetService, TDataSetService)

 public:
  // EAssertionFailed unless `dataSet` is a TCustomDADataSet.
  explicit TDADataSetService(TMemDataSet* dataSet);

  TCustomDADataSet* DADataSet() const { return dataSet_; }

  // The number of rows the open statement will return, asked from the server; 0 here.
  virtual Integer GetRecCount() { return 0; }
  // Whether a prepare writes the parameters' values too; false here.
  virtual bool ParamsWriteMode() { return false; }
  // Whether one of the service's own statements is running; false here.
  virtual bool IsExecuting() { return false; }
  virtual void BreakExec() {}
  // After the dataset's cursor opened (field origins, key fields, required flags) and closed.
  virtual void InitCursor() {}
  virtual void CloseCursor() {}
  // The record set's fields changed: what was learned about the updating table is outdated.
  virtual void ResetUpdateInfo() {}
  // The master's values for a detail's parameters; nothing here.
  virtual void UpdateMasterParams(TDAParams& /*params*/) {}

 private:
  TCustomDADataSet* dataSet_;
};

}  // namespace tervane
