// The statement's parameters on their way into the test provider's command and back: binding by
// position or by name, the size a description gets, the values as sent (dates cut to the day,
// text to bytes), output values read back, and line ends converted without touching a blob that
// a record shares.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data/access/components/DASQL.h"
#include "data/access/server/ParamDescs.h"
#include "data/access/tests/DASQLTestSupport.h"
#include "data/memory/store/Blob.h"
#include "data/memory/utilities/Encoding.h"
#include "data/memory/utilities/SharedObject.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;

std::vector<Byte> BytesOf(const TBytes& bytes) { return std::vector<Byte>(bytes.Data(), bytes.Data() + bytes.Length()); }

class DASQLParamsTest : public DASQLTestBase {
 protected:
  // The names of the command's descriptions with their values as text.
  std::vector<AnsiString> Descriptions() const {
    std::vector<AnsiString> texts;
    for (Integer i = 0; i < Command().GetParamCount(); ++i) {
      const TParamDesc& desc = *Command().GetParam(i);
      texts.push_back(desc.GetName() + "=" + VarToStr(desc.GetValue()));
    }
    return texts;
  }
};

TEST_F(DASQLParamsTest, ParametersBindByPositionUnlessAHandlerChangedThemUnderTheWatch) {
  SetSQL("select :a, :b");
  sql->ParamByName("a")->SetAsInteger(1);
  sql->ParamByName("b")->SetAsInteger(2);
  // An extra description the provider added.
  Command().AddParam()->SetName("extra");

  // By position: the order of Params, and descriptions beyond them go.
  sql->Params()[1]->SetIndex(0);
  sql->WriteParams(true);
  EXPECT_THAT(Descriptions(), ElementsAre("b=2", "a=1"));

  // A handler armed the watch and changed a parameter: bound by name, extra descriptions stay.
  Command().Params().Clear();
  Command().AddParam()->SetName("a");
  Command().AddParam()->SetName("b");
  Command().AddParam()->SetName("extra");
  sql->Params().SetChangeWatch(TParamsChangeWatch::Armed);
  sql->ParamByName("a")->SetAsInteger(10);
  ASSERT_EQ(sql->Params().ChangeWatch(), TParamsChangeWatch::Changed);
  sql->Params().CreateParam(ftInteger, "c", ptInput)->SetAsInteger(3);
  sql->WriteParams(true);
  EXPECT_THAT(Descriptions(), ElementsAre("a=10", "b=2", "extra=", "c=3"));
  EXPECT_EQ(sql->Params().ChangeWatch(), TParamsChangeWatch::Off);
}

TEST_F(DASQLParamsTest, ADescriptionTakesItsSizeFromTheParameterOrFromAnInputValue) {
  struct TCase {
    const char* name;
    TFieldType type;
    TParamType direction;
    Integer size;
    Variant value;
    Integer expected;
  };
  const TCase cases[] = {
      {"input text", ftString, ptInput, 0, "abcd", 4},
      {"empty input text", ftString, ptInput, 0, "", 0},
      {"null input text", ftString, ptInput, 0, Null(), 0},
      {"stated size", ftString, ptInput, 10, "abcd", 10},
      {"direction unknown", ftString, ptUnknown, 0, "abcd", 0},
      {"output text", ftString, ptOutput, 0, "abcd", 0},
      {"in/out text", ftString, ptInputOutput, 0, "abcd", 0},
      {"fixed char", ftFixedChar, ptInput, 0, "ab", 2},
      {"wide text", ftWideString, ptInput, 0, Variant(u"\uAC00\uB098\uB2E4"), 3},
      {"fixed wide char", ftFixedWideChar, ptInput, 0, Variant(u"\uAC00"), 1},
      {"bytes", ftBytes, ptInput, 0, Variant(TBytes{1, 2, 3}), 3},
      {"var bytes", ftVarBytes, ptInput, 0, Variant(TBytes{1, 2, 3, 4, 5}), 5},
      {"integer", ftInteger, ptInput, 0, 12345, 0},
  };
  SetSQL("select :p");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    sql->Params().Clear();
    TDAParam* param = sql->Params().CreateParam(c.type, "p", c.direction);
    param->SetSize(c.size);
    param->SetValue(c.value);
    sql->WriteParams(false);
    ASSERT_EQ(Command().GetParamCount(), 1);
    const TParamDesc& desc = *Command().GetParam(0);
    EXPECT_EQ(desc.GetSize(), c.expected);
    EXPECT_EQ(desc.GetParamType(), c.direction);
    EXPECT_EQ(desc.GetDataType(), TFieldTypeMap::GetDataType(c.type));
  }
}

TEST_F(DASQLParamsTest, ValuesAreSentAsTheServerTakesThem) {
  SetSQL("select :d, :dt, :b, :vb, :w, :o");
  TDAParams& params = sql->Params();
  params[0]->SetAsDate(45000.75);
  params[0]->SetParamType(ptInput);
  params[1]->SetAsDateTime(45000.75);
  params[2]->SetDataType(ftBytes);
  params[2]->SetValue("abc");
  params[3]->SetDataType(ftVarBytes);
  params[3]->SetValue(Variant(u"\uAC00"));
  params[4]->SetAsString("text");
  params[5]->SetAsInteger(5);
  params[5]->SetParamType(ptOutput);
  sql->WriteParams(true);

  const Variant date = Command().GetParam(0)->GetValue();
  EXPECT_EQ(VarType(date), varDouble);
  EXPECT_EQ(date.AsDouble(), 45000.0);
  EXPECT_EQ(Command().GetParam(1)->GetValue().AsDouble(), 45000.75);
  const Variant bytes = Command().GetParam(2)->GetValue();
  ASSERT_EQ(VarType(bytes), varArray | varByte);
  EXPECT_THAT(BytesOf(bytes.AsBytes()), ElementsAre('a', 'b', 'c'));
  // Wide text goes through the ANSI code page (949: two bytes for a Hangul syllable).
  EXPECT_EQ(BytesOf(Command().GetParam(3)->GetValue().AsBytes()),
            BytesOf(Encoding::Default().GetBytes(WideString(u"\uAC00"))));
  EXPECT_EQ(Command().GetParam(3)->GetValue().AsBytes().Length(), 2);
  EXPECT_EQ(Command().GetParam(4)->GetValue(), Variant("text"));
  // An output parameter sends nothing.
  EXPECT_TRUE(VarIsEmpty(Command().GetParam(5)->GetValue()));

  // Null and empty dates stay as they are.
  params[0]->Clear();
  sql->WriteParams(true);
  EXPECT_TRUE(Command().GetParam(0)->GetNull());
}

TEST_F(DASQLParamsTest, OutputValuesComeBackIntoEveryParameterThatIsNoInput) {
  SetSQL("call p(:inp, :outp, :io, :unk, :res)");
  struct TDirection {
    const char* name;
    TParamType type;
  };
  for (const TDirection& d : {TDirection{"inp", ptInput}, TDirection{"outp", ptOutput}, TDirection{"io", ptInputOutput},
                              TDirection{"unk", ptUnknown}, TDirection{"res", ptResult}}) {
    sql->ParamByName(d.name)->SetParamType(d.type);
    sql->ParamByName(d.name)->SetAsInteger(1);
  }
  Server().SetStatement("call p(?, ?, ?, ?, ?)",
                        {{}, {{"inp", 10}, {"outp", 20}, {"io", 30}, {"unk", 40}, {"res", 50}}, 0});
  sql->Execute();
  EXPECT_EQ(sql->ParamByName("inp")->AsInteger(), 1);
  EXPECT_EQ(sql->ParamByName("outp")->AsInteger(), 20);
  EXPECT_EQ(sql->ParamByName("io")->AsInteger(), 30);
  EXPECT_EQ(sql->ParamByName("unk")->AsInteger(), 40);
  EXPECT_EQ(sql->ParamByName("res")->AsInteger(), 50);
  // Read once: by the command's hook; the after-execute step finds nothing waiting.
  const auto getProps = Command().Log().Texts("GetProp");
  EXPECT_EQ(std::count(getProps.begin(), getProps.end(), "GetProp(43)"), 2);
  const auto setProps = Command().Log().Texts("SetProp");
  EXPECT_EQ(std::count(setProps.begin(), setProps.end(), "SetProp(43, False)"), 1);
}

TEST_F(DASQLParamsTest, ConvertEOLSendsMemosWithLFAndReadsThemBackWithCRLF) {
  connection->SetConvertEOL(true);
  SetSQL("select :m, :out, :bin");
  TDAParam& memo = *sql->ParamByName("m");
  memo.SetAsMemo("a\r\nb");
  memo.SetParamType(ptInput);
  TDAParam& out = *sql->ParamByName("out");
  out.SetAsMemo("old");
  out.SetParamType(ptOutput);
  TDAParam& binary = *sql->ParamByName("bin");
  binary.SetAsBlob("x\r\ny");
  binary.SetParamType(ptInput);
  Server().SetStatement("select ?, ?, ?", {{}, {{"out", "c\nd"}}, 0});
  sql->Execute();
  // The memo went with LF; the blob (not a memo) kept its CR LF.
  EXPECT_EQ(memo.AsString(), "a\nb");
  EXPECT_EQ(binary.AsString(), "x\r\ny");
  EXPECT_EQ(out.AsString(), "c\r\nd");
  // Off, nothing is converted.
  connection->SetConvertEOL(false);
  memo.SetAsMemo("a\r\nb");
  sql->Execute();
  EXPECT_EQ(memo.AsString(), "a\r\nb");
}

TEST_F(DASQLParamsTest, ConvertEOLNeverRewritesABlobThatARecordShares) {
  connection->SetConvertEOL(true);
  SetSQL("select :m, :out");
  // A record's blob, with rollback on as the record store keeps it.
  TSharedRef<TBlob> recordBlob = MakeSharedObject<TBlob>(false);
  recordBlob->SetAsString("a\r\nb");
  recordBlob->EnableRollback();
  TSharedRef<TBlob> recordOutBlob = MakeSharedObject<TBlob>(false);
  recordOutBlob->SetAsString("kept\r\n");
  TDAParam& memo = *sql->ParamByName("m");
  memo.SetAsMemoRef(recordBlob.Get());
  memo.SetParamType(ptInput);
  TDAParam& out = *sql->ParamByName("out");
  out.SetAsMemoRef(recordOutBlob.Get());
  out.SetParamType(ptOutput);
  Server().SetStatement("select ?, ?", {{}, {{"out", "c\nd"}}, 0});

  sql->Execute();
  EXPECT_EQ(recordBlob->GetAsString(), "a\r\nb");
  EXPECT_FALSE(recordBlob->GetModified());
  EXPECT_EQ(recordOutBlob->GetAsString(), "kept\r\n");
  // The parameters got values of their own.
  EXPECT_NE(memo.ParamObject(), recordBlob.Get());
  EXPECT_EQ(memo.AsString(), "a\nb");
  EXPECT_NE(out.ParamObject(), recordOutBlob.Get());
  EXPECT_EQ(out.AsString(), "c\r\nd");
  EXPECT_EQ(recordBlob->RefCount(), 1);
}

}  // namespace
}  // namespace tervane::testing
