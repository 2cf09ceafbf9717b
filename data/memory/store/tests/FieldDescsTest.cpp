/*
 * Checks field descriptions, the object types behind them and the record size of each data type
 * listed, with no record store involved. The field tests build descriptions by hand, look them up
 * by name or path, and copy one onto another. The type tests share a fixture of three types, one
 * of which refers to the other two, and follow attribute paths from type to type. Reference counts
 * link the two halves: a description, an attribute and an object value hold a count on the type
 * set on them, and the tests read that count after the type is set, replaced or dropped.
 */
#include "data/memory/store/FieldDescs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/memory/store/ObjectTypes.h"
#include "data/memory/store/tests/BlobTestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/values/Bcd.h"

namespace tervane {
namespace {

using test::Owned;

// The two names differ for a sub-field: CITY under ADDR has the actual name ADDR.CITY, and an
// element of PHONES is [7] with the actual name PHONES[7]. Without a parent the description is a
// top-level one.
std::unique_ptr<TFieldDesc> Desc(const char* name, const char* actualName, TFieldDesc* parent = nullptr) {
  auto desc = std::make_unique<TFieldDesc>();
  desc->SetName(name);
  desc->SetActualName(actualName);
  desc->SetParentField(parent);
  return desc;
}

TEST(FieldDescs, FindFieldPrefersTopLevelNamesThenPaths) {
  TFieldDescs fields;
  // release() keeps a plain pointer for the comparisons below; ownership goes to the list through
  // the new unique_ptr on the next line.
  TFieldDesc* addr = Desc("ADDR", "ADDR").release();
  fields.Add(std::unique_ptr<TFieldDesc>(addr));
  TFieldDesc* subCity = Desc("CITY", "ADDR.CITY", addr).release();
  fields.Add(std::unique_ptr<TFieldDesc>(subCity));
  TFieldDesc* street = Desc("STREET", "ADDR.STREET", addr).release();
  fields.Add(std::unique_ptr<TFieldDesc>(street));
  TFieldDesc* phones = Desc("PHONES", "PHONES").release();
  fields.Add(std::unique_ptr<TFieldDesc>(phones));
  TFieldDesc* phone7 = Desc("[7]", "PHONES[7]", phones).release();
  fields.Add(std::unique_ptr<TFieldDesc>(phone7));
  // Stands after ADDR.CITY in the list, so a scan by name in list order would stop at the
  // sub-field. Finding this one for CITY shows that top-level names go first.
  TFieldDesc* city = Desc("City", "CITY").release();
  fields.Add(std::unique_ptr<TFieldDesc>(city));

  EXPECT_EQ(fields.FindField("CITY"), city);  // the top-level field before the sub-field
  EXPECT_EQ(fields.FindField("addr.city"), subCity);
  EXPECT_EQ(fields.FindField("PHONES[7]"), phone7);
  EXPECT_EQ(fields.FindField("Street"), street);  // no top-level STREET: the sub-field
  EXPECT_EQ(fields.FindField("PHONES[8]"), nullptr);
  EXPECT_EQ(fields.FindField("ZIP"), nullptr);
  EXPECT_EQ(fields.FindFieldByName("city"), subCity);  // plain list order
  EXPECT_EQ(fields.FindFieldByActualName("phones[7]"), phone7);
  EXPECT_EQ(fields.FindFieldByActualName("nothing"), nullptr);
  EXPECT_EQ(fields.FieldByName("addr"), addr);
  // FieldByName throws where FindField answers null; ADD_FAILURE reports the case in which nothing
  // was thrown.
  try {
    fields.FieldByName("ZIP");
    ADD_FAILURE();
  } catch (const Exception& e) {
    // The catch clause would accept a derived class too, so the exact class is checked here.
    EXPECT_TRUE(IsExactly<Exception>(e));
    EXPECT_EQ(e.Message(), "Field ZIP not found");
  }
}

// Required travels with the copy although it is a flag as well; read-only, fixed, key and hidden
// stay behind, and so does the object type.
TEST(FieldDesc, AssignCopiesTheDescriptionNotTheFlags) {
  Owned<TObjectType> type(new TObjectType);
  TFieldDesc source;
  source.SetName("N");
  source.SetActualName("A");
  source.SetDataType(dtString);
  source.SetSubDataType(7);
  source.SetLength(10);
  source.SetScale(2);
  source.SetSize(11);
  source.SetOffset(5);
  source.SetRequired(true);
  source.SetFieldNo(3);
  source.SetReadOnly(true);
  source.SetFixed(true);
  source.SetIsKey(true);
  source.SetHidden(true);
  source.SetObjectType(type.get());

  // The parent is set before the copy, so the check at the end shows that Assign leaves the
  // target's place under its parent alone.
  TFieldDesc parent;
  TFieldDesc target;
  target.SetParentField(&parent);
  target.Assign(source);
  EXPECT_EQ(target.Name(), "N");
  EXPECT_EQ(target.ActualName(), "A");
  EXPECT_EQ(target.DataType(), dtString);
  EXPECT_EQ(target.SubDataType(), 7);
  EXPECT_EQ(target.Length(), 10);
  EXPECT_EQ(target.Scale(), 2);
  EXPECT_EQ(target.Size(), 11);
  EXPECT_EQ(target.Offset(), 5u);
  EXPECT_TRUE(target.Required());
  EXPECT_EQ(target.FieldNo(), 3);
  EXPECT_FALSE(target.ReadOnly());
  EXPECT_FALSE(target.Fixed());
  EXPECT_FALSE(target.IsKey());
  EXPECT_FALSE(target.Hidden());
  EXPECT_EQ(target.ObjectType(), nullptr);
  EXPECT_EQ(target.ParentField(), &parent);
  EXPECT_TRUE(target.HasParent());
  EXPECT_EQ(target.FieldDescKind(), fdkData);
}

TEST(FieldDesc, HoldsAReferenceOnItsObjectType) {
  Owned<TObjectType> first(new TObjectType);
  Owned<TObjectType> second(new TObjectType);
  {
    TFieldDesc desc;
    desc.SetObjectType(first.get());
    // Setting the same type again must not count twice: the test's own reference and the
    // description's make 2.
    desc.SetObjectType(first.get());
    EXPECT_EQ(first->RefCount(), 2);
    // Replacing the type gives the first one's count back, 2 to 1, and takes one on the second, 1
    // to 2.
    desc.SetObjectType(second.get());
    EXPECT_EQ(first->RefCount(), 1);
    EXPECT_EQ(second->RefCount(), 2);
  }
  // The description ended with the block and gave back the count it held.
  EXPECT_EQ(second->RefCount(), 1);
}

// ADDRESS (CITY string, ZIP int, LINES array of string, OWNER PERSON), PERSON (NAME), LINES (ELEMENT).
class ObjectTypes : public ::testing::Test {
 protected:
  // Leaves person and lines at two references each: the fixture's own, and that of the attribute
  // of address which names them.
  ObjectTypes() {
    lines->SetName("LINES_T");
    lines->SetDataType(dtArray);
    // This size does not bound the index in a path: LINES[99] still finds the single ELEMENT.
    lines->SetSize(3);
    element = Add(*lines, "ELEMENT", dtString);
    person->SetName("PERSON");
    person->SetDataType(dtObject);
    name = Add(*person, "Name", dtString);
    address->SetName("ADDRESS");
    address->SetDataType(dtObject);
    city = Add(*address, "City", dtString);
    zip = Add(*address, "ZIP", dtInt32);
    linesAttribute = Add(*address, "LINES", dtArray);
    linesAttribute->SetObjectType(lines.get());
    owner = Add(*address, "OWNER", dtObject);
    owner->SetObjectType(person.get());
  }

  // The type takes ownership of the attribute; the pointer answered is good as long as the type
  // keeps that attribute.
  static TAttribute* Add(TObjectType& type, const char* attributeName, Word dataType) {
    auto attribute = std::make_unique<TAttribute>();
    attribute->SetName(attributeName);
    attribute->SetDataType(static_cast<SmallInt>(dataType));
    return type.AddAttribute(std::move(attribute));
  }

  // Members are destroyed in reverse order, so address goes before the two types its attributes
  // refer to.
  Owned<TObjectType> lines{new TObjectType};
  Owned<TObjectType> person{new TObjectType};
  Owned<TObjectType> address{new TObjectType};
  // Owned by the types above. After ClearAttributes on address, its four pointers must not be
  // followed.
  TAttribute* element;
  TAttribute* name;
  TAttribute* city;
  TAttribute* zip;
  TAttribute* linesAttribute;
  TAttribute* owner;
};

TEST_F(ObjectTypes, FindAttributeWalksPaths) {
  struct Case {
    const char* path;
    TAttribute* expected;
  };
  // Case and leading blanks don't matter. OWNER.NAME finds OWNER in address and goes on in PERSON.
  // A step fails where there is nothing to step into: CITY.X and LINES[2].X stop at a string,
  // LINES[ lacks its closing bracket, and OWNER. has no name after the dot.
  const Case cases[] = {
      {"CITY", city},          {"city", city},           {"  ZIP", zip},         {"OWNER.NAME", name},
      {"owner.name", name},    {"LINES", linesAttribute}, {"LINES[2]", element}, {"LINES[99]", element},
      {"LINES[2].X", nullptr}, {"CITY.X", nullptr},       {"ZIP.X", nullptr},    {"OWNER.NOPE", nullptr},
      {"NOPE", nullptr},       {"LINES[", nullptr},       {"", nullptr},         {"OWNER.", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(address->FindAttribute(c.path), c.expected) << c.path;
  // Asked of the array type itself, the path starts with the bracket.
  EXPECT_EQ(lines->FindAttribute("[3]"), element);
  EXPECT_EQ(lines->FindAttribute("[3"), nullptr);
  EXPECT_EQ(address->AttributeCount(), 4);
  EXPECT_EQ(address->Attributes(2), linesAttribute);
  // With four attributes, 4 is the first index out of range.
  EXPECT_THROW(address->Attributes(4), EListError);
  EXPECT_EQ(address->AttributeByName("owner.name"), name);
  try {
    address->AttributeByName("OWNER.AGE");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Attribute OWNER.AGE not found");
  }
}

TEST_F(ObjectTypes, AttributesCountTheirTypesExceptTheirOwn) {
  EXPECT_EQ(person->RefCount(), 2);  // OWNER's reference
  EXPECT_EQ(lines->RefCount(), 2);

  // A type that refers to itself takes no reference: it would keep itself alive.
  auto* node = new TObjectType;
  node->SetName("NODE");
  TAttribute* next = Add(*node, "NEXT", dtObject);
  next->SetObjectType(node);
  EXPECT_EQ(node->RefCount(), 1);
  // The node had no count on itself to give back; person rises to 3 with the fixture, OWNER and
  // NEXT.
  next->SetObjectType(person.get());
  EXPECT_EQ(node->RefCount(), 1);
  EXPECT_EQ(person->RefCount(), 3);
  next->SetObjectType(node);
  EXPECT_EQ(person->RefCount(), 2);
  node->Release();  // destroys it with its attribute, touching no count

  // OWNER and LINES go with the other attributes, and their counts on person and lines go with
  // them.
  address->ClearAttributes();
  EXPECT_EQ(address->AttributeCount(), 0);
  EXPECT_EQ(person->RefCount(), 1);
  EXPECT_EQ(lines->RefCount(), 1);
}

TEST_F(ObjectTypes, ObjectValuesHoldTheirType) {
  auto* value = new TDBObject;
  value->SetObjectType(address.get());
  EXPECT_EQ(address->RefCount(), 2);
  // Starts as a non-null pointer, so the null found afterwards was written by the call.
  void* data = reinterpret_cast<void*>(1);
  bool borrowed = false;
  bool isNull = false;
  value->GetAttributeValue("CITY", data, borrowed, isNull);
  EXPECT_EQ(data, nullptr);
  EXPECT_TRUE(borrowed);
  EXPECT_TRUE(isNull);
  EXPECT_TRUE(value->GetAttributeIsNull("CITY"));
  value->SetAttributeValue("CITY", "x");
  // Moves the value's count from address to person. Releasing the value gives it back, which
  // leaves person at the 2 it began with.
  value->SetObjectType(person.get());
  EXPECT_EQ(address->RefCount(), 1);
  value->Release();
  EXPECT_EQ(person->RefCount(), 2);
}

TEST(DataTypes, FieldSizes) {
  // Pointer-sized kinds are compared with the platform's own pointer size, so the table holds for
  // 32 and 64 bits.
  const Integer ref = static_cast<Integer>(sizeof(void*));
  struct Case {
    Word type;
    Integer length, size;
  };
  // Text kept in the record counts its terminator: a string of 10 takes 11 bytes, a wide string of
  // 4 takes (4 + 1) * 2 = 10. dtVarBytes adds a 2-byte length to its 6 bytes. The heap kinds and
  // blobs take one pointer whatever the length.
  const Case cases[] = {
      {dtString, 10, 11},  {dtInt8, 0, 1},      {dtUInt8, 0, 1},        {dtInt16, 0, 2},       {dtUInt16, 0, 2},
      {dtBoolean, 0, 2},   {dtInt32, 0, 4},     {dtUInt32, 0, 4},       {dtFloat, 0, 8},       {dtDate, 0, 8},
      {dtTime, 0, 8},      {dtDateTime, 0, 8},  {dtInt64, 0, 8},        {dtMoney, 0, 8},       {dtCurrency, 0, 8},
      {dtBlob, 0, ref},    {dtMemo, 0, ref},    {dtWideMemo, 0, ref},   {dtVariant, 0, ref},   {dtHeapString, 30, ref},
      {dtBytes, 6, 6},     {dtVarBytes, 6, 8},  {dtHeapVarBytes, 6, ref}, {dtWideString, 4, 10}, {dtHeapWideString, 4, ref},
      {dtBcd, 0, 34},      {dtGuid, 38, 39},    {dtSQLTimeStamp, 0, 16}, {dtObject, 0, ref},   {dtCursor, 0, 0},
      {dtProviderBase, 4, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldSizeOf(c.type, c.length), c.size) << c.type;
}

}  // namespace
}  // namespace tervane
