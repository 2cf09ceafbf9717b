#pragma once
// A data link that records what its dataset tells it (events, changes, scrolls) and reads the IDs
// of the records in its window the way a grid reads its rows; the dataset has an integer field ID.

#include <vector>

#include "platform/core/Types.h"
#include "platform/dataset/DataLinks.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"

namespace tervane::testing {

class TRecordingLink : public TDataLink {
 public:
  std::vector<Integer> scrolls;
  Integer changes = 0;
  std::vector<TDataEvent> events;

  std::vector<Integer> Window() {
    std::vector<Integer> ids;
    const Integer saved = ActiveRecord();
    for (Integer row = 0; row < RecordCount(); ++row) {
      SetActiveRecord(row);
      ids.push_back(DataSet()->FieldByName("ID")->AsInteger());
    }
    SetActiveRecord(saved);
    return ids;
  }

 protected:
  void DataEvent(TDataEvent event, NativeInt info) override {
    events.push_back(event);
    TDataLink::DataEvent(event, info);
  }
  void DataSetChanged() override { ++changes; }
  void DataSetScrolled(Integer distance) override { scrolls.push_back(distance); }
};

// The IDs first..last.
inline std::vector<Integer> IdRange(Integer first, Integer last) {
  std::vector<Integer> ids;
  for (Integer id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

}  // namespace tervane::testing
