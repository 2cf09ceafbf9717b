// Typed provider options: splitting lines, checking and converting values, applying a list to an
// object (first line wins, every other option back to its default, exact target classes), and
// the specific options list of a component.

#include <gtest/gtest.h>

#include <map>

#include "data/access/provider/ProviderOptions.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestProvider.h"
#include "platform/dataset/DatabaseError.h"

namespace tervane::testing {
namespace {

// A server object that keeps the last value set for each id.
class TOptionTarget : public TObject {
  TERVANE_CLASS(TOptionTarget, TObject)

 public:
  // Returns true whatever it is given. The map keeps one value per id, so setting an id twice
  // would not show there; the call count brings it to light.
  bool SetProp(TPropId id, const Variant& value) {
    values[id] = value;
    ++calls;
    return true;
  }
  std::map<TPropId, Variant> values;
  int calls = 0;
};

// Adds nothing but a class of its own. The options name TOptionTarget as their target, so an
// object of this class tells an exact class match from a match by descent.
class TOptionTargetChild : public TOptionTarget {
  TERVANE_CLASS(TOptionTargetChild, TOptionTarget)
};

enum TOptionProp : TPropId { opUseUnicode = 1, opTimeout, opSequenceMode, opProtocol, opSchema, opCharset };

// An enumeration value is the position of its name: _smInsert is 0 and _smPost is 1. The option
// texts drop the leading underscore, so a line has to say smInsert, and _smInsert is refused.
const TEnumTypeInfo kSequenceModeInfo{"_TSequenceMode", {"_smInsert", "_smPost"}};
const TEnumTypeInfo kProtocolInfo{"TProtocolVersion", {"pv20", "pv30"}};

// Builds a list with options of four kinds, all aimed at TOptionTarget. The defaults are what a
// case expects when no line sets the option, such as 15 for the timeout and 1, the second name,
// for both enumerations. The options are not added in name order, so the name order seen when
// applying comes from the list itself. Adding an option here changes the call count that
// ApplyingLines expects.
std::unique_ptr<TOptionsList> MakeOptions() {
  auto list = std::make_unique<TOptionsList>("PostgreSQL");
  const std::vector<TClass> target{&TOptionTarget::StaticClass()};
  list->Add(std::make_unique<TBooleanOption>("UseUnicode", opUseUnicode, target, Variant(false)));
  list->Add(std::make_unique<TIntegerOption>("ConnectionTimeout", opTimeout, target, Variant(15)));
  list->Add(std::make_unique<TEnumeratorOption>("SequenceMode", opSequenceMode, target, Variant(1), kSequenceModeInfo));
  list->Add(std::make_unique<TEnumeratorOption>("ProtocolVersion", opProtocol, target, Variant(1), kProtocolInfo));
  list->Add(std::make_unique<TStringOption>("Schema", opSchema, target, Variant("")));
  list->Add(std::make_unique<TStringOption>("Charset", opCharset, target, Variant("")));
  return list;
}

TEST(ProviderOptions, SplitOptionLine) {
  struct Case {
    const char* line;
    bool hasName;
    const char* prefix;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"PostgreSQL.UseUnicode=True", true, "PostgreSQL", "UseUnicode", "True"},
      {"UseUnicode=True", true, "", "UseUnicode", "True"},
      {"PostgreSQL.Schema=a.b=c", true, "PostgreSQL", "Schema", "a.b=c"},
      {"Schema=a.b", true, "", "Schema", "a.b"},  // the "." after "=" is no prefix
      {"PostgreSQL.UseUnicode =True", true, "PostgreSQL", "UseUnicode ", "True"},
      {"PostgreSQL.UseUnicode", false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The first "=" ends the name, and a "." counts as the end of a prefix when it stands before
    // that "=": "PostgreSQL.Schema=a.b=c" gives the value "a.b=c". Blanks stay in the name, and a
    // line without "=" leaves all three texts empty.
    const TOptionLine line = SplitOptionLine(c.line);
    EXPECT_EQ(line.HasName, c.hasName);
    EXPECT_EQ(line.Prefix, c.prefix);
    EXPECT_EQ(line.Name, c.name);
    EXPECT_EQ(line.Value, c.value);
  }
}

// Each case applies its lines and reads one option's value back, or the error raised.
TEST(ProviderOptions, ApplyingLines) {
  struct Case {
    std::vector<const char*> lines;
    TPropId prop;
    const char* expected;  // the value as text, or the error message
  };
  const Case cases[] = {
      {{"PostgreSQL.UseUnicode=True", "PostgreSQL.UseUnicode=False"}, opUseUnicode, "True"},
      {{"PostgreSQL.UseUnicode=  true "}, opUseUnicode, "True"},
      {{"PostgreSQL.UseUnicode=Yes"}, opUseUnicode, "Invalid value: Yes for option UseUnicode"},
      {{"postgresql.useunicode=TRUE"}, opUseUnicode, "True"},
      {{"UseUnicode=True"}, opUseUnicode, "True"},
      {{"PostgreSQL.ConnectionTimeout=abc"}, opTimeout, "Invalid value: abc for option ConnectionTimeout"},
      {{"PostgreSQL.ConnectionTimeout=-2147483647"}, opTimeout,
       "Invalid value: -2147483647 for option ConnectionTimeout"},
      {{"PostgreSQL.ConnectionTimeout= 30 "}, opTimeout, "30"},
      {{"PostgreSQL.SequenceMode=smInsert"}, opSequenceMode, "0"},
      {{"PostgreSQL.SequenceMode=_smInsert"}, opSequenceMode, "Invalid value: _smInsert for option SequenceMode"},
      {{"PostgreSQL.ProtocolVersion=PV20"}, opProtocol, "0"},
      {{"PostgreSQL.Schema=a.b=c"}, opSchema, "a.b=c"},
      {{"MySQL.Charset=x"}, opCharset, ""},
      {{"PostgreSQL.Charset= euc-kr"}, opCharset, " euc-kr"},
      {{"PostgreSQL.UseUnicode =True"}, opUseUnicode, "False"},  // the name ends with a blank
      {{"PostgreSQL.UseUnicode"}, opUseUnicode, "False"},       // no "=": names no option
      {{}, opTimeout, "15"},
      {{}, opProtocol, "1"},
  };
  const auto options = MakeOptions();
  for (const Case& c : cases) {
    std::string trace;
    for (const char* line : c.lines) trace += std::string(line) + " | ";
    SCOPED_TRACE(trace);
    TStringList lines;
    for (const char* line : c.lines) lines.Add(line);
    // A fresh target for each case, so a value set by an earlier case cannot pass for a default in
    // this one.
    TOptionTarget target;
    const AnsiString error = RaisedMessage(
        [&] { options->Apply(lines, target, TSetPropFunc(&target, &TOptionTarget::SetProp), true); });
    // RaisedMessage answers this text when nothing was thrown. A case that expects a value but
    // raises fails on the comparison below, and one that expects an error but raises nothing fails
    // on the value comparison further down.
    if (error != "(no exception)") {
      EXPECT_EQ(error, c.expected);
      continue;
    }
    // Checked before the lookup, because operator[] would insert an empty value for a missing id.
    ASSERT_TRUE(target.values.count(c.prop));
    const Variant& value = target.values[c.prop];
    // Booleans are spelled out here to match the table; other values use their own text, so an
    // enumeration shows its position: "PV20" is expected as "0".
    EXPECT_EQ(value.VType() == varBoolean ? AnsiString(value.AsBoolean() ? "True" : "False") : value.AsString(),
              c.expected);
    EXPECT_EQ(target.calls, 6);  // every option, given or not
  }
}

TEST(ProviderOptions, AnOptionIsAppliedOnlyToItsExactClasses) {
  const auto options = MakeOptions();
  TStringList lines;
  lines.Add("PostgreSQL.UseUnicode=True");
  TOptionTargetChild child;
  // The line names a known option with the right prefix, so the class of the child is what keeps
  // it out. No call at all means that the defaults are held back too. The cast gives the callback
  // an object pointer of the class that declares SetProp.
  options->Apply(lines, child, TSetPropFunc(static_cast<TOptionTarget*>(&child), &TOptionTarget::SetProp), false);
  EXPECT_EQ(child.calls, 0);
}

TEST(ProviderOptions, AFailingOptionLeavesTheOptionsAfterItUnset) {
  const auto options = MakeOptions();
  TStringList lines;
  lines.Add("PostgreSQL.ProtocolVersion=pv40");
  TOptionTarget target;
  // pv40 is not among the protocol names, so the third of the six options in name order raises.
  // What was set before it stays set; nothing is rolled back.
  EXPECT_ANY_THROW(options->Apply(lines, target, TSetPropFunc(&target, &TOptionTarget::SetProp), true));
  // In name order: Charset, ConnectionTimeout before ProtocolVersion were set.
  EXPECT_EQ(target.values.size(), 2u);
  EXPECT_TRUE(target.values.count(opCharset));
  EXPECT_TRUE(target.values.count(opTimeout));
}

TEST(ProviderOptions, ValueTextsAndPermittedValues) {
  const auto options = MakeOptions();
  auto find = [&](const char* name) -> const TOption& {
    // EXPECT_TRUE and not ASSERT_TRUE: the latter returns without a value, which a lambda that
    // returns a reference cannot do.
    Integer index = -1;
    EXPECT_TRUE(options->Find(name, index));
    return options->Option(index);
  };
  TStringList values;
  find("SequenceMode").GetValuesList(values);
  EXPECT_EQ(values.CommaText(), "smInsert,smPost");
  EXPECT_EQ(find("SequenceMode").ValueToStr(Variant(1)), "smPost");
  // Emptied so that the next check holds whether GetValuesList appends or replaces.
  values.Clear();
  find("UseUnicode").GetValuesList(values);
  EXPECT_EQ(values.CommaText(), "False,True");
  EXPECT_EQ(find("ConnectionTimeout").ValueToStr(Variant(30)), "30");
}

class SpecificOptionsTest : public ::testing::Test {
 protected:
  SpecificOptionsTest() {
    InitializeUniProviders();
    RegisterTestProvider();
  }
  // Undoes the constructor in reverse order: the test provider goes before the provider registry
  // is finalized.
  ~SpecificOptionsTest() override {
    UnRegisterTestProvider();
    FinalizeUniProviders();
  }

 public:
  // Public because the test bodies are classes derived from the fixture, and C++ does not let them
  // form &SpecificOptionsTest::Provider from a protected member.
  TUniProvider* Provider() { return provider; }

  // What the callback answers: null until a test sets it, which stands for a component without a
  // provider.
  TUniProvider* provider = nullptr;
};

TEST_F(SpecificOptionsTest, ALineWithoutPrefixIsStoredWithTheProviderName) {
  provider = UniProviders().GetProvider("Test");
  TSpecificOptionsHolder holder(TGetProviderFunc(static_cast<SpecificOptionsTest*>(this),
                                                 &SpecificOptionsTest::Provider));
  TSpecificOptionsList& list = holder.Values();
  list.Add("UseUnicode=True");
  list.Add("PostgreSQL.Charset=x");
  list.Add("");
  // Replaces the empty line at index 2. A replaced line gets the provider name just as an added
  // one does, and the "." in its value is not taken for a prefix.
  list.SetStrings(2, "Schema=a.b");
  EXPECT_EQ(list.Text(), "Test.UseUnicode=True\r\nPostgreSQL.Charset=x\r\nTest.Schema=a.b\r\n");
  EXPECT_TRUE(holder.IsModified());
  // The stored line reads "Test.UseUnicode", so a name without a prefix is looked up under the
  // provider name as well. A name with a prefix is looked up as given.
  EXPECT_EQ(list.Values("UseUnicode"), "True");
  EXPECT_EQ(list.Values("PostgreSQL.Charset"), "x");
}

TEST_F(SpecificOptionsTest, WithoutAProviderALineWithoutPrefixRaises) {
  TSpecificOptionsList list{TGetProviderFunc(static_cast<SpecificOptionsTest*>(this), &SpecificOptionsTest::Provider)};
  // A line with its own prefix and an empty line need no provider name, so both are accepted while
  // the callback answers null.
  list.Add("PostgreSQL.UseUnicode=True");
  list.Add("");
  try {
    list.Add("UseUnicode=True");
    FAIL() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Provider is not defined");
  }
  // An empty callback raises the same error as one that answers null.
  EXPECT_EQ(RaisedMessage([] { TSpecificOptionsList(TGetProviderFunc()).GetProvider(); }), "Provider is not defined");
  // The refused line was not stored: the two lines added before it are all there is.
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace
}  // namespace tervane::testing
