// Held texts: every read answers what the blob made from the text answers, in each form; a record
// store reads them without making the blob, makes it when asked for the blob, and from then on every
// record sharing the text goes through that one blob.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/memory/store/CompressedBlob.h"
#include "data/memory/store/FetchedText.h"
#include "data/memory/store/tests/RecordStoreTestSupport.h"
#include "data/memory/utilities/ValueArena.h"
#include "platform/text/CodePage.h"

namespace tervane {
namespace {

using test::FieldPlan;
using test::TTestData;

// A held text of the form given, carved from `arena`, holding `bytes` as that form holds them.
TFetchedText* Hold(TValueArena& arena, TFetchedText::TForm form, const std::string& bytes) {
  TFetchedText* text = TFetchedText::Carve(arena, form, static_cast<Cardinal>(bytes.size()));
  EXPECT_NE(text, nullptr);
  if (!bytes.empty()) std::memcpy(text->Bytes(), bytes.data(), bytes.size());
  text->SetUsed(static_cast<Cardinal>(bytes.size()));
  return text;
}

std::string WideBytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Everything a reader can ask of a value, as one text per question.
template <class Value>
std::vector<std::string> Answers(Value& value) {
  std::vector<std::string> answers;
  const Cardinal size = value.GetSize();
  answers.push_back("size " + std::to_string(size) + (value.IsUnicode() ? " unicode" : " 8-bit"));
  answers.push_back("other size " + std::to_string(value.IsUnicode() ? value.GetSizeAnsi() : value.GetSizeUnicode()));
  for (Cardinal position : {0u, 1u, 2u, 3u, size / 2, size > 0 ? size - 1 : 0, size, size + 5}) {
    for (Cardinal count : {0u, 1u, 2u, 3u, 7u, 1000u}) {
      std::string bytes(1000, '\x7f');
      bytes.resize(value.Read(position, count, bytes.data()));
      answers.push_back("read " + std::to_string(position) + "+" + std::to_string(count) + ": " + bytes);
    }
  }
  if (value.IsUnicode()) {
    const std::size_t ansi = value.GetSizeAnsi();
    for (std::size_t room : {ansi + 4, ansi, ansi > 0 ? ansi - 1 : 0, std::size_t{0}}) {
      std::string dest(room + 1, '\x7f');
      Cardinal written = 99;
      const bool whole = value.TryReadAsString(dest.data(), static_cast<Cardinal>(room), written);
      answers.push_back("as string in " + std::to_string(room) + ": " + (whole ? dest.substr(0, written) : "no"));
    }
  }
  answers.push_back("string " + value.GetAsString());
  answers.push_back("wide " + WideBytes(value.GetAsWideString()));
  return answers;
}

TEST(FetchedText, ReadsAnswerAsItsBlobDoes) {
  struct Case {
    const char* name;
    TFetchedText::TForm form;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty wide", TFetchedText::tfWide, ""},
      {"Korean and Latin", TFetchedText::tfWide, WideBytes(u"\uD55C\uAE00 text \uAC00")},
      {"outside the code page", TFetchedText::tfWide, WideBytes(u"a\u00e9\U0001F600z")},
      {"a zero unit inside", TFetchedText::tfWide, WideBytes(std::u16string(u"ab\0cd", 5))},
      {"empty ASCII", TFetchedText::tfAscii, ""},
      {"ASCII", TFetchedText::tfAscii, "The quick brown fox"},
      {"ASCII with a zero", TFetchedText::tfAscii, std::string("ab\0c", 4)},
      {"long ASCII", TFetchedText::tfAscii, std::string(300, 'x') + "end"},
      {"empty bytes", TFetchedText::tfBytes, ""},
      {"code page 949 bytes", TFetchedText::tfBytes, "\xC7\xD1\xB1\xDB abc \xB0\xA1"},
      {"a lone lead byte", TFetchedText::tfBytes, "ab\xC7"},
  };
  TValueArena arena;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFetchedText* text = Hold(arena, c.form, c.bytes);
    const std::vector<std::string> held = Answers(*text);
    EXPECT_EQ(text->MadeBlob(), nullptr);
    TBlob* blob = text->Blob();
    EXPECT_EQ(text->Blob(), blob);
    EXPECT_TRUE(blob->InArena());
    EXPECT_TRUE(blob->RollbackEnabled());
    EXPECT_FALSE(blob->GetModified());
    EXPECT_TRUE(blob->InheritsFrom(TCompressedBlob::StaticClass()));
    EXPECT_EQ(Answers(*blob), held);
    text->Release();
  }
}

TEST(FetchedText, TheBlobOutlivesTextAndArena) {
  TBlob* blob = nullptr;
  {
    auto arena = std::make_unique<TValueArena>();
    TFetchedText* text = Hold(*arena, TFetchedText::tfAscii, "kept");
    blob = text->Blob();
    blob->AddRef();
    text->Release();
    arena.reset();
    EXPECT_EQ(blob->GetAsString(), "kept");
  }
  // A text whose arena is gone makes its blob on the heap.
  auto arena = std::make_unique<TValueArena>();
  TFetchedText* text = Hold(*arena, TFetchedText::tfBytes, "late");
  arena.reset();
  TBlob* late = text->Blob();
  EXPECT_FALSE(late->InArena());
  EXPECT_EQ(late->GetAsString(), "late");
  text->Release();
  EXPECT_EQ(blob->GetAsString(), "kept");
  blob->Release();
}

TEST(FetchedText, OnlyTheCompressedSignatureLooksCompressed) {
  std::string stored(CompressedBlobSignature.begin(), CompressedBlobSignature.end());
  stored += std::string(5, '\1');
  EXPECT_TRUE(TFetchedText::LooksCompressed(stored.data(), static_cast<Cardinal>(stored.size())));
  EXPECT_FALSE(TFetchedText::LooksCompressed(stored.data(), CompressedBlobHeaderSize));
  stored[3] = 0;
  EXPECT_FALSE(TFetchedText::LooksCompressed(stored.data(), static_cast<Cardinal>(stored.size())));
}

// A store whose records can hold texts the way a fetch leaves them.
class THoldingData : public TTestData {
 public:
  using TTestData::TTestData;
  // Puts a held text in a record's blob slot (the slot's blob, if any, is released).
  void HoldText(void* recBuf, Integer fieldNo, TFetchedText::TForm form, const std::string& bytes, bool isNull = false) {
    TFieldDesc* field = FieldByNumber(fieldNo);
    TSharedObject::Release(static_cast<TSharedObject*>(ReadRef(recBuf, field)));
    WriteRef(recBuf, field, Hold(*arena, form, bytes));
    SetNull(fieldNo, recBuf, isNull);
  }
  TSharedObject* Slot(void* recBuf, Integer fieldNo) {
    return static_cast<TSharedObject*>(ReadRef(recBuf, FieldByNumber(fieldNo)));
  }
  std::unique_ptr<TValueArena> arena = std::make_unique<TValueArena>();
};

std::vector<FieldPlan> MemoFields() { return {{"WIDE", dtWideMemo}, {"NARROW", dtMemo}}; }

// Every read of a field a dataset or a provider makes, as text.
std::vector<std::string> FieldReads(TData& data, void* recBuf, Integer fieldNo) {
  std::vector<std::string> reads;
  reads.push_back(data.GetNull(fieldNo, recBuf) ? "null" : "not null");
  const Variant value = data.GetFieldAsVariant(fieldNo, recBuf);
  reads.push_back(VarIsNull(value) ? "Null" : "value " + WideBytes(VarToWideStr(value)));
  for (bool asUnicode : {false, true}) {
    const Cardinal size = data.GetBlobSize(fieldNo, recBuf, asUnicode, false);
    reads.push_back("size " + std::to_string(size));
    for (Cardinal position : {0u, 1u, 3u}) {
      for (Cardinal count : {0u, 2u, size, size + 10}) {
        std::string bytes(size + 16, '\x7f');
        bytes.resize(data.ReadBlob(fieldNo, recBuf, asUnicode, false, position, count, bytes.data()));
        reads.push_back(std::to_string(asUnicode) + " " + std::to_string(position) + "+" + std::to_string(count) + " " + bytes);
      }
    }
  }
  return reads;
}

TEST(FetchedText, AStoreReadsHeldTextsAsItReadsBlobs) {
  THoldingData data(MemoFields());
  data.InitFields();
  data.Open();
  struct Case {
    const char* name;
    Integer fieldNo;
    TFetchedText::TForm form;
    std::string held;
    Variant stored;  // the same value put into a blob
    bool isNull = false;
  };
  const std::vector<Case> cases = {
      {"wide Korean", 1, TFetchedText::tfWide, WideBytes(u"\uD55C\uAE00 ok"), Variant(WideString(u"\uD55C\uAE00 ok"))},
      {"wide ASCII", 1, TFetchedText::tfAscii, "plain", Variant(WideString(u"plain"))},
      {"wide empty", 1, TFetchedText::tfAscii, "", Variant(WideString(u""))},
      {"wide null", 1, TFetchedText::tfAscii, "", Null(), true},
      {"8-bit", 2, TFetchedText::tfBytes, "\xC7\xD1 x", Variant(AnsiString("\xC7\xD1 x"))},
      {"8-bit null", 2, TFetchedText::tfBytes, "", Null(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestRecord held(data), stored(data);
    data.HoldText(held, c.fieldNo, c.form, c.held, c.isNull);
    data.PutFieldAsVariant(c.fieldNo, stored, c.stored, false);
    EXPECT_EQ(FieldReads(data, held, c.fieldNo), FieldReads(data, stored, c.fieldNo));
    // Reading made no blob; a null set again makes none either.
    data.SetNull(c.fieldNo, held, c.isNull || c.held.empty());
    EXPECT_TRUE(IsExactly<TFetchedText>(*data.Slot(held, c.fieldNo)));
    EXPECT_EQ(static_cast<TFetchedText*>(data.Slot(held, c.fieldNo))->MadeBlob(), nullptr);
  }
}

// A record buffer sharing a stored record's held text, as GetRecord copies records: the blob asked
// for through one is the blob of both, and a write through it is what both read.
TEST(FetchedText, RecordsSharingATextShareItsBlob) {
  THoldingData data(MemoFields());
  data.InitFields();
  data.Open();
  test::TestRecord record(data);
  data.HoldText(record, 1, TFetchedText::tfAscii, "before");
  test::TestRecord copy(data, false);
  std::memcpy(copy.get(), record.get(), static_cast<std::size_t>(data.RecordSize()));
  data.AddRefComplexFields(copy);
  auto* text = static_cast<TFetchedText*>(data.Slot(record, 1));

  TBlob* blob = data.GetBlob(1, copy);
  EXPECT_EQ(data.Slot(copy, 1), text);  // the slots keep the text, whose blob it is now
  EXPECT_EQ(data.Slot(record, 1), text);
  EXPECT_EQ(text->MadeBlob(), blob);
  const WideString after = u"after, longer";
  data.WriteBlob(1, copy, true, after.data(), static_cast<Cardinal>(after.size() * 2), 0);
  EXPECT_EQ(VarToWideStr(data.GetFieldAsVariant(1, record)), after);
  EXPECT_EQ(data.GetBlobSize(1, record, false, false), after.size());
  EXPECT_EQ(data.GetBlob(1, record), blob);
  // The change has its rollback copy, as a write into a fetched blob has.
  EXPECT_TRUE(blob->GetModified());
  data.RevertBlobs(copy);
  EXPECT_EQ(VarToWideStr(data.GetFieldAsVariant(1, record)), u"before");

  // A blob handed out outlives the records and the arena.
  blob->AddRef();
  data.FreeComplexFields(copy, true);
  data.FreeComplexFields(record, true);
  data.CreateComplexFields(copy, true);
  data.CreateComplexFields(record, true);
  data.arena.reset();
  EXPECT_EQ(blob->GetAsWideString(), u"before");
  blob->Release();
}

TEST(FetchedText, ObjectAndFieldReferencesAreBlobs) {
  THoldingData data(MemoFields());
  data.InitFields();
  data.Open();
  test::TestRecord record(data);
  data.HoldText(record, 2, TFetchedText::tfBytes, "memo");
  TSharedObject* object = data.GetObject(2, record);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->InheritsFrom(TBlob::StaticClass()));
  test::TestRecord other(data);
  data.HoldText(other, 2, TFetchedText::tfBytes, "field");
  bool isNull = true;
  TBlob* handed = nullptr;
  data.GetField(2, other, isNull, false, &handed);
  EXPECT_FALSE(isNull);
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(handed, static_cast<TFetchedText*>(data.Slot(other, 2))->MadeBlob());
  EXPECT_EQ(handed->GetAsString(), "field");
}

}  // namespace
}  // namespace tervane
