/*
 * Looks up texts by number in the program's string table, and checks that absent numbers give an
 * empty text instead of an error.
 */
#include "platform/text/ResourceStrings.h"

#include <gtest/gtest.h>

namespace tervane {
namespace {

#ifdef _WIN32
// This program carries ResourceStringsTest.rc.
TEST(ResourceStrings, LoadStrReadsTheProgramsStringTable) {
  EXPECT_EQ(LoadStr(1), "plain text");
  EXPECT_EQ(LoadStr(2), "\xC7\xD1\xB1\xDB text");  // in code page 949
  EXPECT_EQ(LoadStr(40000), "a high id");
  // 0 and 3 are gaps beside used ids; 70000 and -1 do not fit the 16 bits of a resource id and
  // must not wrap onto an entry.
  for (Integer missing : {0, 3, 39999, 70000, -1}) EXPECT_EQ(LoadStr(missing), "") << missing;
}
#else
TEST(ResourceStrings, WithoutResourcesEveryTextIsEmpty) {
  for (Integer id : {0, 1, 2, 40000}) EXPECT_EQ(LoadStr(id), "") << id;
}
#endif

}  // namespace
}  // namespace tervane
