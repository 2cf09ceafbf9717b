// Scaffold until local master/detail lands: a dataset without a master.
#include "data/memory/MemDataSet.h"

namespace tervane {

TDADetailDataLink::TDADetailDataLink(TMemDataSet* dataSet) : dataSet_(dataSet) {}
// Clears the data source while this class's overrides are still in place; once the base destructor
// runs, calls made from here would no longer reach them.
TDADetailDataLink::~TDADetailDataLink() { SetDataSource(nullptr); }
TDataSet* TDADetailDataLink::GetDetailDataSet() { return dataSet_; }
void TDADetailDataLink::ActiveChanged() {}
void TDADetailDataLink::CheckBrowseMode() {}
void TDADetailDataLink::RecordChanged(TField*) {}

void TMemDataSet::SetDetailDelay(Integer milliseconds) { detailDelay_ = milliseconds; }
// The link holds the only reference to the master source, and it is used here without a null test.
// It must therefore exist for as long as these accessors can be called.
TDataSource* TMemDataSet::MasterSource() const { return detailLink_->DataSource(); }
void TMemDataSet::SetMasterSource(TDataSource* source) { detailLink_->SetDataSource(source); }
void TMemDataSet::SetMasterFields(const AnsiString& value) { masterFields_ = value; }
void TMemDataSet::SetDetailFields(const AnsiString& value) { detailFields_ = value; }
TDataSource* TMemDataSet::GetDataSource() { return MasterSource(); }
// Whatever the caller's lists held is dropped, so both come back empty and of equal length.
void TMemDataSet::GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
  masterFields.clear();
  detailFields.clear();
}
bool TMemDataSet::SetMasterParams() { return true; }
void TMemDataSet::RefreshDetail(TObject*) {}
bool TMemDataSet::UseLocalMasterDetail() { return false; }
void TMemDataSet::MasterDetailChanged() {}
void TMemDataSet::InitLocalMDLinks() {}
bool TMemDataSet::IsMasterActive() { return false; }
bool TMemDataSet::IsMasterDetailLinked() { return false; }
void TMemDataSet::MasterChanged() {}
void TMemDataSet::SetLocalMDFilter() {}
// Accepts each record it is asked about, without looking at its argument.
bool TMemDataSet::LocalMDFilter(void*) { return true; }

}  // namespace tervane
