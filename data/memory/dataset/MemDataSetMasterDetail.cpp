// Local master/detail: a detail memory dataset shows only the records whose DetailFields equal
// the master's MasterFields in its current record. The master's values are kept as local links;
// the record set's filter function compares them with each detail record. After a master change
// the detail is filtered again at once or, with a DetailDelay, once the master has stopped moving
// for that long (a window timer restarted on every change).

#include "data/memory/memstore/MemData.h"
#include "data/memory/dataset/MemDataSet.h"
#include "data/memory/dataset/Win32Timer.h"
#include "platform/core/Exceptions.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

std::vector<AnsiString> FieldNames(const AnsiString& names) {
  std::vector<AnsiString> result;
  for (std::size_t pos = 0; pos < names.size();) result.push_back(ExtractFieldName(names, pos));
  return result;
}

TDataSet* MasterOf(TMemDataSet& detail) {
  TDataSource* source = detail.MasterSource();
  return source ? source->DataSet() : nullptr;
}

// Whether `source` (or a master above it) belongs to `dataSet`: linking to it would make a cycle.
bool IsLinkedTo(const TDataSet* dataSet, TDataSource* source) {
  // A chain longer than any real one can only be a cycle made elsewhere: stop there.
  for (int depth = 0; source && depth < 4096; ++depth) {
    TDataSet* master = source->DataSet();
    if (!master) return false;
    if (master == dataSet) return true;
    source = master->GetDataSource();
  }
  return false;
}

}  // namespace

// ---- The detail link ----

TDADetailDataLink::TDADetailDataLink(TMemDataSet* dataSet) : dataSet_(dataSet) {}

TDADetailDataLink::~TDADetailDataLink() { SetDataSource(nullptr); }

TDataSet* TDADetailDataLink::GetDetailDataSet() { return dataSet_; }

void TDADetailDataLink::ActiveChanged() {
  if (dataSet_->Active() && !dataSet_->ComponentState().Contains(csDestroying) && Active())
    dataSet_->MasterChanged();
}

void TDADetailDataLink::CheckBrowseMode() {
  TDataSet* master = DataSet();
  const bool masterInserting = master && master->State() == dsInsert;
  const bool detailEditing = dataSet_->State() == dsEdit || dataSet_->State() == dsInsert;
  if (dataSet_->Active() && (!masterInserting || !detailEditing)) dataSet_->CheckBrowseMode();
}

void TDADetailDataLink::RecordChanged(TField* field) {
  if (!dataSet_->Active()) return;
  TDataSet* master = DataSet();
  if (field) {
    // Only a change of a linked master field matters, and not while either side is mid-edit.
    bool linkedField = false;
    if (master)
      for (const AnsiString& name : FieldNames(dataSet_->MasterFields()))
        if (master->FindField(name) == field) linkedField = true;
    if (!linkedField) return;
    if (dataSet_->State() == dsEdit || dataSet_->State() == dsInsert) return;
    if (master->State() == dsInsert) return;
  }
  dataSet_->MasterChanged();
}

// ---- Settings ----

TDataSource* TMemDataSet::MasterSource() const { return detailLink_->DataSource(); }

void TMemDataSet::SetMasterSource(TDataSource* source) {
  if (source == MasterSource()) return;
  if (IsLinkedTo(this, source)) DatabaseError(AnsiString(db_text::SCircularDataLink), this);
  const bool wasLinked = IsMasterDetailLinked();
  detailLink_->SetDataSource(source);
  SetLocalMDFilter();
  if (wasLinked || IsMasterDetailLinked()) MasterDetailChanged();
}

void TMemDataSet::SetMasterFields(const AnsiString& value) {
  if (value == masterFields_) return;
  const bool wasLinked = IsMasterDetailLinked();
  masterFields_ = value;
  SetLocalMDFilter();
  if (wasLinked || IsMasterDetailLinked()) MasterDetailChanged();
}

void TMemDataSet::SetDetailFields(const AnsiString& value) {
  if (value == detailFields_) return;
  const bool wasLinked = IsMasterDetailLinked();
  detailFields_ = value;
  SetLocalMDFilter();
  if (wasLinked || IsMasterDetailLinked()) MasterDetailChanged();
}

void TMemDataSet::SetDetailDelay(Integer milliseconds) {
  detailDelay_ = milliseconds;
  if (!detailTimer_) {
    detailTimer_ = std::make_unique<TWin32Timer>(nullptr);
    detailTimer_->SetEnabled(false);
    detailTimer_->SetOnTimer(TNotifyEvent(this, &TMemDataSet::RefreshDetail));
  }
  detailTimer_->SetInterval(milliseconds > 0 ? static_cast<Cardinal>(milliseconds) : 0);
}

TDataSource* TMemDataSet::GetDataSource() { return MasterSource(); }

void TMemDataSet::GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
  masterFields.clear();
  detailFields.clear();
  TDataSet* master = MasterOf(*this);
  if (!master || !master->Active() || masterFields_.empty() || detailFields_.empty()) return;
  const std::vector<AnsiString> masterNames = FieldNames(masterFields_);
  const std::vector<AnsiString> detailNames = FieldNames(detailFields_);
  for (std::size_t i = 0; i < masterNames.size() && i < detailNames.size(); ++i) {
    TField* masterField = master->FindField(masterNames[i]);
    if (!masterField) continue;
    masterFields.push_back(masterField);
    if (TField* detailField = FindField(detailNames[i])) detailFields.push_back(detailField);
  }
}

// ---- Linking ----

bool TMemDataSet::IsMasterActive() {
  TDataSet* master = MasterOf(*this);
  return master && master->Active();
}

bool TMemDataSet::IsMasterDetailLinked() { return MasterSource() && !Trim(masterFields_).empty(); }

bool TMemDataSet::UseLocalMasterDetail() {
  return MasterSource() && !Trim(masterFields_).empty() && !Trim(detailFields_).empty();
}

bool TMemDataSet::SetMasterParams() {
  InitLocalMDLinks();
  return true;
}

void TMemDataSet::InitLocalMDLinks() {
  localMDLinks_.clear();
  if (!IsMasterDetailLinked() || !IsMasterActive()) return;
  auto* master = dynamic_cast<TMemDataSet*>(MasterOf(*this));
  if (!master) throw Exception("Master dataset must be inherited from TMemDataSet");
  const std::vector<AnsiString> masterNames = FieldNames(masterFields_);
  const std::vector<AnsiString> detailNames = FieldNames(detailFields_);
  TLocalMDLinks links;
  for (std::size_t i = 0; i < masterNames.size() && i < detailNames.size(); ++i) {
    TField* masterField = master->FindField(masterNames[i]);
    TField* detailField = FindField(detailNames[i]);
    if (!masterField || !detailField) continue;
    TFieldDesc* detailDesc = recordSet_->FieldByName(detailNames[i]);
    master->RecordSet()->FieldByName(masterNames[i]);  // the master's descriptor must exist too
    TLocalMDLink link;
    link.FieldNo = detailDesc->FieldNo();
    link.DataType = detailDesc->DataType();
    link.IsNull = masterField->IsNull();
    if (!link.IsNull) {
      VariantToValueBuffer(masterField->Value(), link.Owned, link.Length, true, detailDesc, link.DataType);
      link.Value = link.Owned.get();
    }
    links.push_back(std::move(link));
  }
  localMDLinks_ = std::move(links);
}

void TMemDataSet::SetLocalMDFilter() {
  if (!recordSet_) return;
  if (UseLocalMasterDetail()) {
    // The filter compares with the memory record store's field comparison.
    Assert(dynamic_cast<TMemData*>(recordSet_.get()) != nullptr, "MemDS", __LINE__,
           "Local master/detail needs a TMemData");
    recordSet_->FilterFunc = TFilterRecordHook(this, &TMemDataSet::LocalMDFilter);
  } else
    recordSet_->FilterFunc = nullptr;
}

bool TMemDataSet::LocalMDFilter(void* recBuf) {
  TDataSet* master = MasterOf(*this);
  // No master record, no detail records: null link fields must not match an absent master.
  if (master && master->Active() && master->IsEmpty()) return false;
  auto& data = static_cast<TMemData&>(*recordSet_);
  for (const TLocalMDLink& link : localMDLinks_) {
    const bool fieldNull = data.GetNull(link.FieldNo, recBuf);
    if (link.IsNull != fieldNull) return false;
    if (!link.IsNull &&
        data.CompareFields(link.Value, link.DataType, 0, recBuf, data.FieldByNumber(link.FieldNo)) != 0)
      return false;
  }
  return true;
}

// ---- Refreshing ----

void TMemDataSet::MasterChanged() {
  FreeRefBuffers();
  TDataSet* master = MasterOf(*this);
  if (!master || !master->Active() || master->State() == dsSetKey) return;
  if (!SetMasterParams()) return;
  if (detailTimer_ && detailTimer_->Interval() != 0) {
    // Restarting the timer puts the refresh one delay after the last change.
    detailTimer_->SetEnabled(false);
    detailTimer_->SetEnabled(true);
  } else {
    RefreshDetail(this);
  }
}

void TMemDataSet::RefreshDetail(TObject*) {
  if (detailTimer_) detailTimer_->SetEnabled(false);
  if (Active() && UseLocalMasterDetail()) {
    recordSet_->FilterUpdated();
    Resync({});
    First();
  }
}

void TMemDataSet::MasterDetailChanged() {
  if (!Active()) return;
  SetMasterParams();
  recordSet_->FilterUpdated();
  Resync({});
}

}  // namespace tervane
