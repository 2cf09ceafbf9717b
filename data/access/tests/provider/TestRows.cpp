/*
 * Builds a ready-made result: Numbered(3) holds 1, 2 and 3, and Numbered(0) has the column alone.
 */
#include "data/access/tests/provider/TestRows.h"

namespace tervane::testing {

TTestRows TTestRows::Numbered(Integer count) {
  TTestRows rows;
  rows.Columns.push_back(TTestColumn{"ID", dtInt32});
  for (Integer i = 1; i <= count; ++i) rows.Rows.push_back({Variant(i)});
  return rows;
}

}  // namespace tervane::testing
