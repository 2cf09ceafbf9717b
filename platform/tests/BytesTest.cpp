/*
 * Shows when TBytes holders share one array: a copy does, so writes through an index reach both,
 * while SetLength and Copy give an array of their own.
 */
#include "platform/core/Bytes.h"

#include <gtest/gtest.h>

namespace tervane {
namespace {

TEST(TBytes, EmptyIsNullReferenceAndCopiesShareBytes) {
  TBytes empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Data(), nullptr);
  EXPECT_TRUE(TBytes(0).IsEmpty());

  TBytes a{1, 2, 3};
  TBytes b = a;
  b[0] = 9;
  EXPECT_EQ(a[0], 9) << "copies refer to one array";
  EXPECT_TRUE(a.SameReference(b));
}

TEST(TBytes, SetLengthMakesSharedArrayUniqueAndZeroFills) {
  TBytes a{1, 2, 3};
  TBytes b = a;
  // Detaches b before the write below, so a keeps its three bytes.
  b.SetLength(5);
  b[0] = 7;
  EXPECT_EQ(a.Length(), 3u);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[3], 0);
  EXPECT_EQ(b[4], 0);
  b.SetLength(0);
  EXPECT_TRUE(b.IsEmpty());
}

TEST(TBytes, CopyClipsToTheArray) {
  TBytes a{1, 2, 3, 4};
  EXPECT_TRUE(a.Copy(1, 2).SameContent(TBytes{2, 3}));
  EXPECT_TRUE(a.Copy(2).SameContent(TBytes{3, 4}));
  // Starting at the length itself leaves nothing to copy.
  EXPECT_TRUE(a.Copy(4).IsEmpty());
  EXPECT_FALSE(a.Copy().SameReference(a));
}

}  // namespace
}  // namespace tervane
