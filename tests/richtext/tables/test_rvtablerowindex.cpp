// A row knows its place in its table through a kept hint: the answer must
// follow rows inserted and deleted above it, and a row taken out answers -1.

#include <gtest/gtest.h>

#include "richtext/RVDocTestUtil.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;

TEST(RVTableRowIndex, FollowsRowsThatComeAndGo) {
  TRVTableItemInfo t(6, 3, nullptr);
  TRVTableRows& rows = t.Rows;
  std::vector<TRVTableRow*> order;
  for (int r = 0; r < rows.Count(); ++r) order.push_back(rows.GetItem(r));
  auto check = [&](const char* after) {
    SCOPED_TRACE(after);
    for (int r = 0; r < rows.Count(); ++r) EXPECT_EQ(rows.IndexOf(rows.GetItem(r)), r);
  };
  check("start");
  // Asked in reverse so hints are taken from a pass made for another row.
  for (int r = rows.Count() - 1; r >= 0; --r) EXPECT_EQ(rows.IndexOf(order[size_t(r)]), r);
  rows.InsertRows(2, 3, 1, false);
  EXPECT_EQ(rows.IndexOf(order[5]), 8);
  EXPECT_EQ(rows.IndexOf(order[1]), 1);
  check("three rows inserted at 2");
  rows.DeleteRows(0, 4, false);
  check("four rows deleted at the top");
  EXPECT_EQ(rows.IndexOf(order[5]), 4);
  EXPECT_EQ(rows.IndexOf(nullptr), -1);
  TRVTableItemInfo other(2, 2, nullptr);
  EXPECT_EQ(rows.IndexOf(other.Rows.GetItem(1)), -1);
  EXPECT_EQ(other.Rows.IndexOf(other.Rows.GetItem(1)), 1);
}
