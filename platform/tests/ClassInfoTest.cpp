/*
 * Checks the runtime class data that TERVANE_CLASS gives a small shape hierarchy: names, parents,
 * inheritance tests, and creating objects through a class reference.
 */
#include "platform/core/ClassInfo.h"

#include <gtest/gtest.h>

namespace tervane {
namespace {

class TShape : public TObject {
  TERVANE_CLASS(TShape, TObject)
 public:
  explicit TShape(int size) : size_(size) {}
  virtual int Area() const { return size_ * size_; }

 protected:
  int size_;
};

class TSquare : public TShape {
  TERVANE_CLASS(TSquare, TShape)
 public:
  using TShape::TShape;
};

class TRectangle : public TShape {
  TERVANE_CLASS(TRectangle, TShape)
 public:
  using TShape::TShape;
  // Differs from the inherited area, so the value shows which class was created: size 2 gives 8
  // here and 4 for a square.
  int Area() const override { return size_ * 2 * size_; }
};

using TShapeClass = TMetaClass<TShape, int>;

TEST(ClassInfo, NamesParentsAndInheritance) {
  TSquare square(3);
  // Asked through a base reference, so the answers must come from the object's actual class.
  const TShape& shape = square;
  EXPECT_STREQ(shape.ClassName(), "TSquare");
  EXPECT_STREQ(shape.ClassType().ClassParent()->ClassName(), "TShape");
  EXPECT_TRUE(shape.InheritsFrom(TShape::StaticClass()));
  EXPECT_TRUE(shape.InheritsFrom(TObject::StaticClass()));
  EXPECT_FALSE(shape.InheritsFrom(TRectangle::StaticClass()));
  EXPECT_TRUE(shape.IsClassByName("TShape"));
  // Class names are compared with case.
  EXPECT_FALSE(shape.IsClassByName("TSHAPE"));
  EXPECT_TRUE(IsExactly<TSquare>(shape));
  EXPECT_FALSE(IsExactly<TShape>(shape));
}

TEST(ClassInfo, MetaClassCreatesTheReferencedClass) {
  TShapeClass classes[] = {TShapeClass::Of<TSquare>(), TShapeClass::Of<TRectangle>()};
  EXPECT_EQ(classes[0].Create(2)->Area(), 4);
  auto rectangle = classes[1].Create(2);
  EXPECT_EQ(rectangle->Area(), 8);
  EXPECT_STREQ(rectangle->ClassName(), "TRectangle");
  EXPECT_TRUE(classes[1] == TShapeClass::Of<TRectangle>());
  EXPECT_FALSE(classes[0] == classes[1]);
  // A default-constructed class reference names no class and tests as false.
  EXPECT_FALSE(TShapeClass());
}

}  // namespace
}  // namespace tervane
