/*
 * Appends and looks up column records, each allocated separately, so a reference returned by Add
 * stays valid while the vector grows, until Clear.
 */
#include "data/access/sql/ColumnsInfo.h"

#include "platform/core/Exceptions.h"
#include "platform/text/Format.h"

namespace tervane {

TColumnInfo& TColumnsInfo::Add() {
  items_.push_back(std::make_unique<TColumnInfo>());
  return *items_.back();
}

TColumnInfo& TColumnsInfo::Items(Integer index) const {
  if (index < 0 || index >= Count()) throw Exception(Format("List index out of bounds (%d)", {index}));
  return *items_[static_cast<std::size_t>(index)];
}

}  // namespace tervane
