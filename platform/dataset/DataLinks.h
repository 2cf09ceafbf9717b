#pragma once
// Data sources and data links: how controls and detail datasets follow a dataset.
//
// A TDataSource connects one dataset to any number of TDataLinks and passes the dataset's data
// events on to them. Each link asks for BufferCount records; the dataset keeps as many buffers as
// the largest link wants, and each link sees a window of BufferCount consecutive buffers that
// always holds the active record:
//   - the window keeps its records while it can: when the dataset's buffers shift by n (a scroll;
//     n < 0 when it moved toward the end) the window's first buffer moves by n too;
//   - it then moves as little as it must to hold the active record, stays inside the dataset's
//     buffers, and shows as many filled buffers as it can;
//   - DataSetScrolled(distance) reports how many records the window moved (> 0 toward the end).
// A link with 5 buffers over 20 records moving from the first record to the last sees
// DataSetScrolled(0) four times (the active record moves inside the window), then
// DataSetScrolled(1) fifteen times; a Next at the last record reports DataSetScrolled(0).
//
// Lifetime: a link detaches from its source when destroyed, a source from its dataset and links.
// A link class that must hear ActiveChanged when it detaches sets DataSource to null in its own
// destructor (the base destructor no longer reaches its overrides).

#include <vector>

#include "platform/classes/Component.h"
#include "platform/classes/Persistent.h"
#include "platform/core/Delegate.h"
#include "platform/dataset/DataSet.h"

namespace tervane {

class TDataLink;

using TDataChangeEvent = TDelegate<void(TObject* sender, TField* field)>;

class TDataSource : public TComponent {
  TERVANE_CLASS(TDataSource, TComponent)

 public:
  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataSet_; }
  // EDatabaseError "Circular datalinks are not allowed" when the dataset is linked to this
  // source already.
  void SetDataSet(TDataSet* dataSet);
  // A disabled source reports its links inactive.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Whether a control's edit puts the dataset into the edit state.
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool value) { autoEdit_ = value; }
  TDataSetState State() const { return state_; }
  // Edits the dataset when AutoEdit is on and it is browsing.
  void Edit();
  // True when `dataSet` is this source's dataset or, through a chain of master sources
  // (GetDataSource), a detail of it.
  bool IsLinkedTo(TDataSet* dataSet) const;
  const std::vector<TDataLink*>& DataLinks() const { return dataLinks_; }

  TNotifyEvent OnStateChange;
  // Field is the field that changed, null when the record or the window changed.
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent event, NativeInt info);
  void NotifyState();
  void SetState(TDataSetState value);
  void NotifyDataLinks(TDataEvent event, NativeInt info);
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);

  TDataSet* dataSet_ = nullptr;
  std::vector<TDataLink*> dataLinks_;
  bool enabled_ = true;
  bool autoEdit_ = true;
  TDataSetState state_ = dsInactive;
};

class TDataLink : public TPersistent {
  TERVANE_CLASS(TDataLink, TPersistent)

 public:
  TDataLink() = default;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  ~TDataLink() override;

  TDataSource* DataSource() const { return dataSource_; }
  // EDatabaseError "DataSource cannot be changed" while DataSourceFixed.
  void SetDataSource(TDataSource* dataSource);
  bool DataSourceFixed() const { return dataSourceFixed_; }
  void SetDataSourceFixed(bool value) { dataSourceFixed_ = value; }
  TDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
  // The source is enabled and its dataset open.
  bool Active() const { return active_; }
  // The source's dataset is in an edit state and the link is not read-only.
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);

  // The active record's position in the window; setting it makes another record of the window
  // the dataset's active one (a control reading its rows), EListError outside the window.
  Integer ActiveRecord() const;
  void SetActiveRecord(Integer value);
  Integer BufferCount() const { return bufferCount_; }
  void SetBufferCount(Integer value);
  // Records in the window.
  Integer RecordCount() const;
  // The dataset buffer at the start of the window.
  Integer FirstRecord() const { return firstRecord_; }

  // Asks the source to edit the dataset; answers Editing.
  bool Edit();
  // Writes this link's pending edit to the fields (UpdateData), without hearing its own change.
  void UpdateRecord();

 protected:
  friend class TDataSource;
  friend class TDataSet;

  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataEvent(TDataEvent event, NativeInt info);
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(Integer) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField**) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

 private:
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  void UpdateRange();

  TDataSource* dataSource_ = nullptr;
  Integer bufferCount_ = 1;
  Integer firstRecord_ = 0;
  bool dataSourceFixed_ = false;
  bool active_ = false;
  bool editing_ = false;
  bool readOnly_ = false;
  bool updating_ = false;
};

// A link through which a detail dataset follows its master; the master finds its details
// through GetDetailDataSet.
class TDetailDataLink : public TDataLink {
  TERVANE_CLASS(TDetailDataLink, TDataLink)

 public:
  virtual TDataSet* GetDetailDataSet() { return nullptr; }
};

}  // namespace tervane
