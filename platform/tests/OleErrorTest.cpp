/*
 * Checks that OleCheck lets success codes through and turns failure codes into EOleSysError, which
 * keeps the code and finds a message for it.
 */
#include "platform/system/OleError.h"

#include <gtest/gtest.h>

namespace tervane {
namespace {

// The set top bit makes this a failure code, negative once cast to the signed type.
constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);

TEST(OleCheck, SuccessCodesPassAndFailureCodesRaiseWithTheirCode) {
  EXPECT_NO_THROW(OleCheck(0));
  EXPECT_NO_THROW(OleCheck(1));  // S_FALSE is a success
  try {
    OleCheck(kNotImplemented);
    FAIL() << "no exception";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), kNotImplemented);
    EXPECT_FALSE(e.Message().empty());
    EXPECT_TRUE(e.InheritsFrom(EOleError::StaticClass()));
  }
}

TEST(OleCheck, ACodeWithoutSystemTextNamesTheCode) {
  // No system knows this facility-less code.
  const HResult unknown = static_cast<HResult>(0xA0001234u);
  try {
    OleCheck(unknown);
    FAIL() << "no exception";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.Message(), "OLE error A0001234");
  }
  // A text given by the caller wins over the one built from the code.
  EXPECT_EQ(EOleSysError("own text", unknown).Message(), "own text");
}

}  // namespace
}  // namespace tervane
