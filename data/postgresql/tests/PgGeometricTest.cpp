// Geometric texts: round trips of every kind, malformed texts, counts and copies.

#include <gtest/gtest.h>

#include <cmath>

#include "data/postgresql/values/PgGeometric.h"
#include "platform/classes/List.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

// Turns geometric texts into values and back, and checks the formatted text, the conversion
// errors, the limits on point counts and what Assign copies. Both templates build a new object on
// each call, so no table row sees state left by another. TextRoundTrip has the same signature for
// each T, which lets one table of function pointers hold rows for different kinds. The later tests
// keep their objects, because they check what remains after a failed parse, a refused count or a
// change to the source of a copy.
template <class T>
AnsiString TextRoundTrip(std::string_view text) {
  auto value = MakeSharedObject<T>();
  value->SetAsString(text);
  return value->GetAsString();
}

// An accepted text gives "no error", so a comparison with the expected message fails and shows
// why. An exception of another type is not caught here and fails the test.
template <class T>
std::string ErrorOf(std::string_view text) {
  try {
    MakeSharedObject<T>()->SetAsString(text);
  } catch (const EConvertError& e) {
    return e.what();
  }
  return "no error";
}

TEST(PgGeometric, RoundTrips) {
  struct Case {
    AnsiString (*roundTrip)(std::string_view);
    const char* text;
    // The expected text is the normal form, not always the input. Spaces go, and numbers keep 15
    // significant digits: 123456789012345678 comes back as 1.23456789012346E17. Square brackets
    // come back for an open path, while a segment given in them is written in parentheses.
    const char* expected;
  } cases[] = {
      {TextRoundTrip<TPgPoint>, "(1.5,-2)", "(1.5,-2)"},
      {TextRoundTrip<TPgPoint>, " ( 1e-7 , 123456789012345678 ) ", "(1E-7,1.23456789012346E17)"},
      {TextRoundTrip<TPgPoint>, "3,4", "(3,4)"},
      {TextRoundTrip<TPgPoint>, "(Infinity,-inf)", "(INF,-INF)"},
      {TextRoundTrip<TPgPath>, "[(0,0),(1,1),(2,0)]", "[(0,0),(1,1),(2,0)]"},
      {TextRoundTrip<TPgPath>, "((0,0),(1,1),(2,0))", "((0,0),(1,1),(2,0))"},
      {TextRoundTrip<TPgPolygon>, "((0,0),(1,1),(2,0))", "((0,0),(1,1),(2,0))"},
      {TextRoundTrip<TPgPolygon>, "[(0,0),(1,1)]", "((0,0),(1,1))"},  // a polygon is always closed
      {TextRoundTrip<TPgBox>, "(3,4),(1,2)", "((3,4),(1,2))"},
      {TextRoundTrip<TPgLSeg>, "[(1,2),(3,4)]", "((1,2),(3,4))"},
      {TextRoundTrip<TPgCircle>, "<(1,2),3>", "<(1,2),3>"},
      {TextRoundTrip<TPgCircle>, "((1,2),3.25)", "<(1,2),3.25>"},
      {TextRoundTrip<TPgPath>, "[]", "[]"},
      {TextRoundTrip<TPgPath>, "((1,2),(3", "((1,2))"},  // a number that nothing ends is not taken
  };
  for (const Case& c : cases) EXPECT_EQ(c.roundTrip(c.text), c.expected) << c.text;

  auto box = MakeSharedObject<TPgBox>();
  box->SetAsString("(3,4),(1,2)");
  // The corners are read one by one, since a round trip would also pass if parsing and formatting
  // swapped X and Y alike.
  ASSERT_EQ(box->GetCount(), 2);
  EXPECT_EQ(box->GetPoint(0)->X(), 3);
  EXPECT_EQ(box->GetPoint(0)->Y(), 4);
  EXPECT_EQ(box->GetPoint(1)->X(), 1);
  EXPECT_EQ(box->GetPoint(1)->Y(), 2);
  auto circle = MakeSharedObject<TPgCircle>();
  // An empty text is taken as a zero circle here, while a point refuses it.
  circle->SetAsString("");
  EXPECT_EQ(circle->GetAsString(), "<(0,0),0>");
  auto notANumber = MakeSharedObject<TPgPoint>();
  notANumber->SetAsString("(NaN,1)");
  // NaN is unequal even to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(notANumber->X()));
}

TEST(PgGeometric, MalformedTexts) {
  EXPECT_EQ(ErrorOf<TPgPoint>("(1,2"), "Invalid POINT string");
  EXPECT_EQ(ErrorOf<TPgPoint>("(12)"), "Invalid POINT string");
  EXPECT_EQ(ErrorOf<TPgPoint>("("), "Invalid POINT string");
  EXPECT_EQ(ErrorOf<TPgPoint>(""), "Invalid POINT string");
  // The point is split at its first comma, so all of "2,3" is converted as the second number and
  // named in the error.
  EXPECT_EQ(ErrorOf<TPgPoint>("(1,2,3)"), "'2,3' is not a valid floating point value");
  EXPECT_EQ(ErrorOf<TPgPoint>("(a,1)"), "'a' is not a valid floating point value");
  EXPECT_EQ(ErrorOf<TPgPath>("[(1,2),(3,4)"), "Invalid geometric string");
  EXPECT_EQ(ErrorOf<TPgPath>("["), "Invalid geometric string");
  EXPECT_EQ(ErrorOf<TPgPolygon>("((1,x))"), "'x' is not a valid floating point value");
  EXPECT_EQ(ErrorOf<TPgCircle>("<(1,2),r>"), "'r' is not a valid floating point value");

  // A failed parse leaves the path as it was.
  auto path = MakeSharedObject<TPgPath>();
  // The bad text below is closed and starts with a valid point. A parse that stored its results as
  // it went would show in the brackets or in the point.
  path->SetAsString("[(5,6)]");
  EXPECT_THROW(path->SetAsString("((1,2),(x,4))"), EConvertError);
  EXPECT_EQ(path->GetAsString(), "[(5,6)]");
}

TEST(PgGeometric, CountsAreBoundedAndIndexesChecked) {
  auto polygon = MakeSharedObject<TPgPolygon>();
  EXPECT_EQ(polygon->GetCount(), 0);
  polygon->SetCount(3);
  EXPECT_EQ(polygon->GetAsString(), "((0,0),(0,0),(0,0))");
  // The changed point is the last of three, so the smaller count has to drop it and keep point 0.
  polygon->GetPoint(2)->SetX(7);
  polygon->SetCount(1);
  EXPECT_EQ(polygon->GetAsString(), "((0,0))");
  // Index 1 was valid while the count was 3; the check follows the current count.
  EXPECT_THROW(polygon->GetPoint(1), EListError);
  EXPECT_THROW(polygon->GetPoint(-1), EListError);
  // A count from outside beyond what the server can hold is refused before anything is allocated.
  EXPECT_THROW(polygon->SetCount(TPgPointsArray::MaxPointCount + 1), EConvertError);
  EXPECT_THROW(polygon->SetCount(-1), EConvertError);
  EXPECT_EQ(polygon->GetCount(), 1);
  // A text's count follows its commas.
  std::string many = "[";
  for (int i = 0; i < 10000; ++i) many += i ? ",(1,2)" : "(1,2)";
  auto path = MakeSharedObject<TPgPath>();
  path->SetAsString(many + "]");
  EXPECT_EQ(path->GetCount(), 10000);
  // Both counts equal (commas + 1) / 2 in whole numbers. The 10000 points above hold 19999 commas,
  // giving 20000 / 2; here 100001 / 2 gives 50000.
  path->SetAsString(std::string(100000, ','));
  EXPECT_EQ(path->GetCount(), 50000);
}

TEST(PgGeometric, AssignCopiesCompatibleValues) {
  auto closed = MakeSharedObject<TPgPath>();
  closed->SetAsString("((0,0),(1,1),(2,0))");
  auto open = MakeSharedObject<TPgPath>();
  open->SetAsString("[(9,9)]");
  // The target differs in both point count and form, so the result shows that Assign replaces the
  // points and the open or closed state together.
  open->Assign(*closed.Get());
  EXPECT_EQ(open->GetAsString(), "((0,0),(1,1),(2,0))");
  closed->GetPoint(0)->SetX(5);  // the copy owns points of its own
  EXPECT_EQ(open->GetPoint(0)->X(), 0);

  auto polygon = MakeSharedObject<TPgPolygon>();
  polygon->Assign(*open.Get());
  EXPECT_EQ(polygon->GetAsString(), "((0,0),(1,1),(2,0))");
  auto point = MakeSharedObject<TPgPoint>(1, 2);
  polygon->Assign(*point.Get());  // not a points array: nothing changes
  EXPECT_EQ(polygon->GetCount(), 3);
  auto target = MakeSharedObject<TPgPoint>();
  target->Assign(*point.Get());
  EXPECT_EQ(target->GetAsString(), "(1,2)");
  // The same holds the other way round: a point ignores a points array without an error.
  target->Assign(*polygon.Get());
  EXPECT_EQ(target->GetAsString(), "(1,2)");

  auto circle = MakeSharedObject<TPgCircle>();
  circle->SetAsString("<(1,2),3>");
  auto circleCopy = MakeSharedObject<TPgCircle>();
  circleCopy->Assign(*circle.Get());
  // Moving the source's center shows that the copy does not share the center object.
  circle->Center()->SetX(8);
  EXPECT_EQ(circleCopy->GetAsString(), "<(1,2),3>");
}

}  // namespace
}  // namespace tervane
