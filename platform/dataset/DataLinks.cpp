/*
 * Passes a dataset's state and data events down to the links, and keeps each link's window placed
 * over the dataset's buffers. A source holds a copy of the dataset's state, forced to dsInactive
 * while it is disabled or has no dataset; SetState sends changes of that copy to the links, which
 * derive active_ and editing_ from it. Other events reach the links first and the source's
 * handlers after them. Attaching runs through the Add and Remove methods of the dataset and the
 * source, which set the back pointers and resize the buffers.
 */
#include "platform/dataset/DataLinks.h"

#include <algorithm>

#include "platform/classes/List.h"

namespace tervane {

using namespace db_text;

// TDataSource

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  Destroying();
  // The handlers go first so that detaching from the dataset, which turns the state to dsInactive,
  // cannot call out of a half-destroyed source.
  OnStateChange.Clear();
  OnDataChange.Clear();
  SetDataSet(nullptr);
  while (!dataLinks_.empty()) RemoveDataLink(dataLinks_.back());
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  // Checked before the old dataset is let go, so a refused one leaves the source as it was.
  if (dataSet && IsLinkedTo(dataSet)) DatabaseError(AnsiString(SCircularDataLink), this);
  if (dataSet_) dataSet_->RemoveDataSource(this);
  if (dataSet) dataSet->AddDataSource(this);
}

void TDataSource::SetEnabled(bool value) {
  enabled_ = value;
  NotifyState();
}

void TDataSource::Edit() {
  // state_ is the source's own copy, so a disabled source reads dsInactive here and starts no
  // edit.
  if (autoEdit_ && state_ == dsBrowse && dataSet_) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  if (dataSet && dataSet == dataSet_) return true;
  // A chain longer than any real one can only be a cycle made elsewhere: stop there.
  for (int depth = 0; dataSet && depth < 4096; ++depth) {
    TDataSource* source = dataSet->GetDataSource();
    if (!source) break;
    if (source == this) return true;
    dataSet = source->DataSet();
  }
  return false;
}

void TDataSource::DataEvent(TDataEvent event, NativeInt info) {
  if (event == deUpdateState) {
    // Handled ahead of the inactive test below, because this is the event that can bring an
    // inactive source to life.
    NotifyState();
    return;
  }
  if (state_ == dsInactive) return;
  NotifyDataLinks(event, info);
  switch (event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::NotifyState() { SetState(enabled_ && dataSet_ ? dataSet_->State() : dsInactive); }

void TDataSource::SetState(TDataSetState value) {
  if (state_ == value) return;
  TDataSetState prior = state_;
  // Stored before anyone is told: the links read State() while handling the event.
  state_ = value;
  NotifyDataLinks(deUpdateState, 0);
  if (ComponentState().Contains(csDestroying)) return;
  if (OnStateChange) OnStateChange(this);
  if (prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::NotifyDataLinks(TDataEvent event, NativeInt info) {
  // A link may leave (or others join) while it handles the event: walk a copy and skip leavers.
  const std::vector<TDataLink*> links = dataLinks_;
  for (TDataLink* link : links)
    if (std::find(dataLinks_.begin(), dataLinks_.end(), link) != dataLinks_.end()) link->DataEvent(event, info);
}

void TDataSource::AddDataLink(TDataLink* link) {
  dataLinks_.push_back(link);
  link->dataSource_ = this;
  // Buffers grow before the link turns active, so that UpdateRange places its window over the
  // final buffer count.
  if (dataSet_) dataSet_->UpdateBufferCount();
  link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  link->dataSource_ = nullptr;
  // Out of the list before UpdateBufferCount runs, so that this link's wish no longer holds
  // buffers.
  std::erase(dataLinks_, link);
  link->UpdateState();
  if (dataSet_) dataSet_->UpdateBufferCount();
}

// TDataLink

TDataLink::~TDataLink() {
  // A fixed source would make SetDataSource throw, here out of a destructor.
  dataSourceFixed_ = false;
  SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* dataSource) {
  if (dataSource == dataSource_) return;
  if (dataSourceFixed_) DatabaseError(AnsiString(SDataSourceChange), dataSource_);
  if (dataSource_) dataSource_->RemoveDataLink(this);
  if (dataSource) dataSource->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  UpdateState();
}

void TDataLink::UpdateState() {
  SetActive(dataSource_ && dataSource_->State() != dsInactive);
  SetEditing(dataSource_ && dsEditModes.Contains(dataSource_->State()) && !readOnly_);
}

void TDataLink::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  if (value) {
    UpdateRange();
  } else {
    firstRecord_ = 0;
  }
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (editing_ == value) return;
  editing_ = value;
  EditingChanged();
}

void TDataLink::UpdateRange() {
  const TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  const Integer active = dataSet->activeRecord_;
  // Hold the active record, stay inside the buffers, and fill the window when records allow.
  const Integer low = std::max<Integer>(0, active - bufferCount_ + 1);
  Integer high = std::min<Integer>(std::max<Integer>(0, dataSet->bufferCount_ - bufferCount_), active);
  high = std::min<Integer>(high, std::max<Integer>(low, dataSet->recordCount_ - bufferCount_));
  firstRecord_ = std::clamp<Integer>(firstRecord_, low, std::max(low, high));
}

Integer TDataLink::ActiveRecord() const {
  if (!active_ || dataSource_->State() == dsSetKey) return 0;
  return DataSet()->activeRecord_ - firstRecord_;
}

void TDataLink::SetActiveRecord(Integer value) {
  if (!active_ || dataSource_->State() == dsSetKey) return;
  if (value < 0 || value >= RecordCount()) ListIndexError(value);
  DataSet()->SetActiveRecordIndex(value + firstRecord_);
}

void TDataLink::SetBufferCount(Integer value) {
  value = std::clamp<Integer>(value, 1, TDataSet::MaxBufferCount);
  if (bufferCount_ == value) return;
  bufferCount_ = value;
  if (active_) {
    // The dataset does nothing when the largest wish is unchanged, so this link's window is placed
    // again here in any case.
    DataSet()->UpdateBufferCount();
    UpdateRange();
  }
}

Integer TDataLink::RecordCount() const {
  if (!active_) return 0;
  if (dataSource_->State() == dsSetKey) return 1;
  return std::clamp<Integer>(DataSet()->recordCount_ - firstRecord_, 0, bufferCount_);
}

bool TDataLink::Edit() {
  // Unless controls are disabled, the dataset's state change comes back through UpdateState during
  // this call, so editing_ is up to date below.
  if (!readOnly_ && dataSource_) dataSource_->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::DataEvent(TDataEvent event, NativeInt info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      Integer distance = 0;
      if (dataSource_->State() != dsSetKey) {
        // Follow the records the window held, then move it as little as the rules ask.
        const Integer shifted = firstRecord_ + (event == deDataSetScroll ? static_cast<Integer>(info) : 0);
        firstRecord_ = shifted;
        UpdateRange();
        // In a full window of 5 with its last row active, a scroll of -1 gives shifted -1;
        // UpdateRange returns to 0 and the distance is 1.
        distance = firstRecord_ - shifted;
      }
      if (event == deDataSetChange) {
        DataSetChanged();
      } else if (event == deDataSetScroll) {
        DataSetScrolled(distance);
      } else {
        LayoutChanged();
      }
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField**>(info));
      break;
    default:
      break;
  }
}

}  // namespace tervane
