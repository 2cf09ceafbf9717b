/*
 * Checks conversion between TGUID and its braced text form. Writing gives upper-case digits and
 * reading also takes lower case. For bad text TryStringToGUID returns false, while StringToGUID
 * raises an EConvertError that quotes the text.
 */
#include "platform/values/Guid.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

TEST(Guid, TextRoundTripInTheRegistryForm) {
  TGUID guid{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(GUIDToString(guid), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(StringToGUID("{01234567-89ab-cdef-0123-456789abcdef}"), guid);
  EXPECT_EQ(GUIDToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_TRUE(IsEqualGUID(StringToGUID(GUIDToString(guid)), guid));
}

TEST(Guid, AnythingButTheExactFormIsRefusedAndLeavesTheOutputAlone) {
  // Mostly near misses: a brace left out, G as a digit, 0 in place of a hyphen, a trailing blank,
  // and a hyphen one place early with the total length still right.
  const char* bad[] = {"",
                       "abc",
                       "01234567-89AB-CDEF-0123-456789ABCDEF",
                       "{01234567-89AB-CDEF-0123-456789ABCDEF",
                       "{01234567-89AB-CDEF-0123-456789ABCDEG}",
                       "{01234567089AB-CDEF-0123-456789ABCDEF}",
                       "{01234567-89AB-CDEF-0123-456789ABCDEF} ",
                       "{0123456-789AB-CDEF-0123-456789ABCDEF}"};
  // The fields are non-zero so that a partial write shows. Text ending in G, for instance, goes
  // wrong only at its last digit.
  TGUID sentinel{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    TGUID guid = sentinel;
    EXPECT_FALSE(TryStringToGUID(text, guid));
    EXPECT_EQ(guid, sentinel);
    try {
      StringToGUID(text);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(text) + "' is not a valid GUID value");
    }
  }
}

}  // namespace
}  // namespace tervane
