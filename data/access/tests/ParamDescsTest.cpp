#include "data/access/server/ParamDescs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"

namespace tervane::testing {
namespace {

// What the recording encryptor makes of `bytes` of a kind: "enc<kind>:" and the value, in the form
// of the kind (bytes, 8-bit text, or UTF-16 text read from the bytes).
Variant Cipher(Word kind, const AnsiString& bytes) {
  const AnsiString prefix = "enc" + std::to_string(kind) + ":";
  if (kind == dtBytes) return Variant(TBytes::FromString(prefix + bytes));
  if (kind != dtWideString) return Variant(prefix + bytes);
  WideString text(prefix.begin(), prefix.end());
  WideString value(bytes.size() / 2, u'\0');
  std::memcpy(value.data(), bytes.data(), value.size() * 2);
  return Variant(text + value);
}

// An encryptor that records what it is handed and answers Cipher's value.
class TRecordingEncryptor {
 public:
  struct TCall {
    Word kind;
    AnsiString bytes;
  };
  std::vector<TCall> calls;
  bool produceNothing = false;

  TEncryptValueProc Proc() { return TEncryptValueProc(this, &TRecordingEncryptor::Encrypt); }

 private:
  void Encrypt(const void* data, Word kind, Cardinal& size, Variant& result) {
    const AnsiString bytes(static_cast<const char*>(data), size);
    calls.push_back({kind, bytes});
    if (produceNothing) {
      size = 0;
      return;
    }
    result = Cipher(kind, bytes);
    size = static_cast<Cardinal>(bytes.size() + 6);
  }
};

struct TEncryptionCase {
  Word dataType;
  Variant value;
  Word kind;
  AnsiString handed;
};

TEST(ParamDesc, EncryptionHandsEachDataTypeOverAsItsKind) {
  const TEncryptionCase cases[] = {
      {dtString, Variant("abc"), dtString, "abc"},
      {dtHeapString, Variant(12), dtString, "12"},
      {dtWideString, Variant(u"A\u00e9"), dtWideString, AnsiString("A\0\xe9\0", 4)},
      {dtHeapWideString, Variant("ab"), dtWideString, AnsiString("a\0b\0", 4)},
      {dtBytes, Variant(TBytes{1, 0, 3}), dtBytes, AnsiString("\x01\x00\x03", 3)},
      {dtVarBytes, Variant("xy"), dtBytes, "xy"},
      {dtHeapVarBytes, Variant(TBytes{9}), dtBytes, "\x09"},
      {dtBlob, Variant("blob"), dtBytes, "blob"},
      {dtMemo, Variant(42), dtBytes, "42"},
      {dtWideMemo, Variant(u"wide"), dtBytes, "wide"},
  };
  for (const TEncryptionCase& c : cases) {
    TRecordingEncryptor encryptor;
    TParamDesc param;
    param.SetDataType(c.dataType);
    param.SetEncryptor(encryptor.Proc());
    param.SetValue(c.value);
    ASSERT_EQ(encryptor.calls.size(), 1u) << c.dataType;
    EXPECT_EQ(encryptor.calls[0].kind, c.kind) << c.dataType;
    EXPECT_EQ(encryptor.calls[0].bytes, c.handed) << c.dataType;
    EXPECT_EQ(param.GetValue(), Cipher(c.kind, c.handed)) << c.dataType;
    EXPECT_FALSE(param.GetNull());
  }
}

TEST(ParamDesc, EncryptionLeavesEmptyValuesAndRefusesOtherTypes) {
  TRecordingEncryptor encryptor;
  TParamDesc param;
  param.SetEncryptor(encryptor.Proc());
  param.SetDataType(dtInt32);
  // Nothing to encrypt: stored as it is, whatever the type.
  param.SetValue(Null());
  param.SetValue(Variant());
  EXPECT_TRUE(param.GetNull());
  EXPECT_TRUE(encryptor.calls.empty());
  for (Word type : {dtInt32, dtDate, dtFloat, dtGuid}) {
    param.SetDataType(type);
    EXPECT_EQ(RaisedMessage([&] { param.SetValue(7); }), "Data type cannot be encrypted: " + std::to_string(type));
  }
  // An encryptor that makes nothing leaves the plain value.
  encryptor.produceNothing = true;
  param.SetDataType(dtString);
  param.SetValue("plain");
  EXPECT_EQ(param.GetValue(), Variant("plain"));
  EXPECT_EQ(encryptor.calls.size(), 1u);
}

TEST(ParamDesc, ObjectWithEncryptorHoldsAnEncryptedCopy) {
  struct TBlobCase {
    Word dataType;
    bool unicode;
    Word kind;
  };
  for (const TBlobCase& c : {TBlobCase{dtBlob, false, dtBytes}, TBlobCase{dtMemo, false, dtString},
                             TBlobCase{dtWideMemo, true, dtWideString}}) {
    TRecordingEncryptor encryptor;
    TSharedRef<TBlob> blob = MakeSharedObject<TBlob>(c.unicode);
    blob->SetAsString("secret");
    TParamDesc param;
    param.SetDataType(c.dataType);
    param.SetEncryptor(encryptor.Proc());
    param.SetObject(blob.Get());

    auto* held = dynamic_cast<TBlob*>(param.GetObject());
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, blob.Get());
    EXPECT_EQ(held, param.EncryptedBlob());
    EXPECT_EQ(held->IsUnicode(), c.unicode);
    ASSERT_EQ(encryptor.calls.size(), 1u);
    EXPECT_EQ(encryptor.calls[0].kind, c.kind);
    const AnsiString handed = c.unicode ? AnsiString("s\0e\0c\0r\0e\0t\0", 12) : AnsiString("secret");
    EXPECT_EQ(encryptor.calls[0].bytes, handed);
    EXPECT_EQ(held->GetAsString(), "enc" + std::to_string(c.kind) + ":secret");
    // The caller's blob keeps its value and its one reference.
    EXPECT_EQ(blob->GetAsString(), "secret");
    EXPECT_EQ(blob->RefCount(), 1);

    // A second object replaces the copy.
    param.SetObject(blob.Get());
    EXPECT_NE(param.EncryptedBlob(), nullptr);
    EXPECT_EQ(blob->GetAsString(), "secret");
  }

  // Without an encryptor the object itself is held; a type without an encrypted form refuses.
  TSharedRef<TBlob> blob = MakeSharedObject<TBlob>();
  TParamDesc plain;
  plain.SetObject(blob.Get());
  EXPECT_EQ(plain.GetObject(), blob.Get());
  EXPECT_EQ(plain.EncryptedBlob(), nullptr);
  TRecordingEncryptor encryptor;
  TParamDesc text;
  text.SetDataType(dtString);
  text.SetEncryptor(encryptor.Proc());
  EXPECT_EQ(RaisedMessage([&] { text.SetObject(blob.Get()); }), "Data type cannot be encrypted: 1");
  EXPECT_EQ(text.GetObject(), nullptr);
  // An encryptor that makes nothing leaves a copy sharing the plain bytes.
  encryptor.produceNothing = true;
  blob->SetAsString("open");
  text.SetDataType(dtBlob);
  text.SetObject(blob.Get());
  EXPECT_EQ(static_cast<TBlob*>(text.GetObject())->GetAsString(), "open");
}

}  // namespace
}  // namespace tervane::testing
