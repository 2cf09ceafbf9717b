// Walks every registered on-demand converter with a sample and a boundary value of its source and
// checks what its read routine gives against ConversionCases.inc (made by make_conversion_cases.py
// from Python's decimal and datetime).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/memory/mapping/ConverterManager.h"
#include "data/memory/mapping/DataMappingErrors.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/utilities/MemoryUtilities.h"
#include "data/memory/utilities/StringHeap.h"
#include "platform/core/Unaligned.h"
#include "platform/text/CodePage.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTimeText.h"

namespace tervane {
namespace {

struct WalkCase {
  Word source;
  Word dest;
  const char* value;
  const char* expected;
};

const WalkCase kCases[] = {
#include "data/memory/mapping/tests/ConversionCases.inc"
};

std::string Hex(const Byte* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s.push_back(digits[data[i] >> 4]);
    s.push_back(digits[data[i] & 15]);
  }
  return s;
}

std::vector<Byte> Unhex(std::string_view hex) {
  std::vector<Byte> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<Byte>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

bool IsWide(Word t) { return t == dtWideString || t == dtHeapWideString; }
bool IsLob(Word t) { return t == dtBlob || t == dtMemo || t == dtWideMemo; }

// Builds the source form of one case; owns what the form refers to.
class SourceForm {
 public:
  SourceForm(Word type, std::string_view described, TStringHeap& heap) {
    std::memset(buf_, 0, sizeof buf_);
    const size_t colon = described.find(':');
    const std::string kind(described.substr(0, colon));
    text_ = std::string(described.substr(colon + 1));
    if (kind == "i") {
      const Int64 v = std::strtoll(text_.c_str(), nullptr, 10);
      std::memcpy(buf_, &v, 8);  // little-endian: narrow forms are the low bytes
    } else if (kind == "f" || kind == "dt") {
      WriteUnaligned(buf_, std::strtod(text_.c_str(), nullptr));
    } else if (kind == "c") {
      WriteUnaligned(buf_, static_cast<Int64>(std::strtoll(text_.c_str(), nullptr, 10)));
    } else if (kind == "d" || kind == "t") {
      WriteUnaligned(buf_, static_cast<Integer>(std::strtol(text_.c_str(), nullptr, 10)));
    } else if (kind == "b") {
      WriteUnaligned(buf_, StrToBcd(text_));
    } else if (kind == "s") {
      int f[7];
      std::sscanf(text_.c_str(), "%d,%d,%d,%d,%d,%d,%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]);
      stamp_ = TSQLTimeStamp{static_cast<SmallInt>(f[0]), static_cast<Word>(f[1]), static_cast<Word>(f[2]),
                             static_cast<Word>(f[3]), static_cast<Word>(f[4]), static_cast<Word>(f[5]),
                             static_cast<LongWord>(f[6])};
      WriteUnaligned(buf_, stamp_);
    } else if (kind == "a") {
      if (IsLob(type)) {
        blob_ = new TBlob(type == dtWideMemo);
        if (type == dtWideMemo) {
          blob_->SetAsWideString(AnsiToWide(text_));
        } else {
          blob_->SetAsString(text_);
        }
        WriteUnaligned(buf_, blob_);
      } else if (type == dtHeapString) {
        WriteUnaligned(buf_, heap.AllocStr(text_.c_str()));
      } else if (type == dtHeapWideString) {
        const WideString w = AnsiToWide(text_);
        WriteUnaligned(buf_, heap.AllocWideStr(w.c_str()));
      } else if (type == dtWideString) {
        const WideString w = AnsiToWide(text_);
        std::memcpy(buf_, w.c_str(), (w.size() + 1) * 2);
      } else {
        std::memcpy(buf_, text_.c_str(), text_.size() + 1);
      }
    } else if (kind == "x") {
      bytes_ = Unhex(text_);
      if (type == dtBytes) {
        std::memcpy(buf_, bytes_.data(), bytes_.size());
        length_ = static_cast<Integer>(bytes_.size());
      } else {
        Byte* target = buf_;
        if (type == dtHeapVarBytes) {
          target = static_cast<Byte*>(heap.NewBuf(static_cast<Integer>(bytes_.size() + 2)));
          WriteUnaligned(buf_, static_cast<void*>(target));
        }
        WriteUnaligned(target, static_cast<Word>(bytes_.size()));
        std::memcpy(target + 2, bytes_.data(), bytes_.size());
      }
    }
  }
  ~SourceForm() {
    if (blob_) blob_->Release();
  }
  SourceForm(const SourceForm&) = delete;
  SourceForm& operator=(const SourceForm&) = delete;

  const void* Data() const { return buf_; }
  Integer Length() const { return length_; }
  TBlob* Blob() const { return blob_; }
  const TSQLTimeStamp& Stamp() const { return stamp_; }

 private:
  alignas(8) Byte buf_[128];
  std::string text_;
  std::vector<Byte> bytes_;
  TBlob* blob_ = nullptr;
  TSQLTimeStamp stamp_{};
  Integer length_ = 0;
};

Int64 IntegerAt(Word type, const Byte* p) {
  switch (type) {
    case dtInt8: return ReadUnaligned<ShortInt>(p);
    case dtUInt8: return ReadUnaligned<Byte>(p);
    case dtInt16:
    case dtBoolean: return ReadUnaligned<SmallInt>(p);
    case dtUInt16: return ReadUnaligned<Word>(p);
    case dtInt32:
    case dtDate:
    case dtTime: return ReadUnaligned<Integer>(p);
    case dtUInt32: return ReadUnaligned<LongWord>(p);
    default: return ReadUnaligned<Int64>(p);
  }
}

std::string TextAt(Word type, const Byte* p) {
  if (type == dtHeapString) return ReadUnaligned<const char*>(p);
  if (type == dtHeapWideString) return WideToAnsi(ReadUnaligned<const char16_t*>(p));
  if (type == dtWideString) return WideToAnsi(reinterpret_cast<const char16_t*>(p));
  return reinterpret_cast<const char*>(p);
}

// The bytes of a text destination, as code units for wide ones.
std::string RawTextAt(Word type, const Byte* p) {
  if (type == dtHeapString || type == dtHeapWideString) p = ReadUnaligned<const Byte*>(p);
  size_t n = 0;
  if (IsWide(type)) {
    while (p[n] || p[n + 1]) n += 2;
  } else {
    while (p[n]) ++n;
  }
  return Hex(p, n);
}

std::string BytesAt(Word type, const Byte* p, size_t& padding) {
  padding = 0;
  if (type == dtBytes) {
    size_t n = 40;
    while (n > 0 && p[n - 1] == 0) --n;
    return Hex(p, n);
  }
  if (type == dtHeapVarBytes) p = ReadUnaligned<const Byte*>(p);
  return Hex(p + 2, ReadUnaligned<Word>(p));
}

std::string LocaleText(std::string_view described, const SourceForm& source) {
  // kind:day:ms
  const size_t a = described.find(':'), b = described.find(':', a + 1);
  const std::string kind(described.substr(0, a));
  const Integer day = std::atoi(std::string(described.substr(a + 1, b - a - 1)).c_str());
  const Integer ms = std::atoi(std::string(described.substr(b + 1)).c_str());
  const TDateTime value = memutils::TimeStampToDateTime(TTimeStamp{ms, day});
  if (kind == "date") return DateToStr(value);
  if (kind == "time") return TimeToStr(value);
  if (kind == "datetime") return DateTimeToStr(value);
  return SQLTimeStampToStr("", source.Stamp());
}

TEST(ConverterWalk, EveryRegisteredPairReadsSampleAndBoundary) {
  TConverterManager manager;
  int checked = 0;
  for (const WalkCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.dest << " from " << c.value << ", expecting "
                                    << c.expected);
    TOnDemandConverter* converter = manager.DetectOnDemandConverter(c.source, c.dest);
    ASSERT_NE(converter, nullptr);
    TStringHeap heap;
    SourceForm source(c.source, c.value, heap);
    alignas(8) Byte dest[128] = {};
    const bool sized = (c.dest >= dtHeapString && c.dest <= dtHeapVarBytes) || c.dest == dtString ||
                       c.dest == dtWideString || c.dest == dtHeapWideString;
    const Integer destLength = sized ? 40 : 0;
    std::string message;
    bool raised = false;
    try {
      converter->GetDataConverter()(&heap, source.Data(), source.Length(), 0, dest, destLength, 0, false);
    } catch (const EDataMappingError& e) {
      raised = true;
      message = e.Message();
    }
    const std::string_view expected(c.expected);
    const std::string_view body = expected.substr(2);
    const char kind = expected[0];
    ++checked;
    if (kind == 'E') {
      EXPECT_TRUE(raised);
      EXPECT_EQ(message, body);
      continue;
    }
    if (kind == 'L' && body == "parse") continue;  // locale parse: only that it does not fail unsafely
    ASSERT_FALSE(raised) << message;
    switch (kind) {
      case 'I': EXPECT_EQ(std::to_string(IntegerAt(c.dest, dest)), body); break;
      case 'C': EXPECT_EQ(std::to_string(ReadUnaligned<Int64>(dest)), body); break;
      case 'F': EXPECT_EQ(ReadUnaligned<double>(dest), std::strtod(std::string(body).c_str(), nullptr)); break;
      case 'B': EXPECT_EQ(BcdToStr(ReadUnaligned<TBcd>(dest)), body); break;
      case 'T': EXPECT_EQ(TextAt(c.dest, dest), body); break;
      case 'A':
      case 'W': EXPECT_EQ(RawTextAt(c.dest, dest), body); break;
      case 'L': EXPECT_EQ(TextAt(c.dest, dest), LocaleText(body, source)); break;
      case 'P': {
        // Shared: the destination holds a reference of its own, given back here.
        TBlob* shared = ReadUnaligned<TBlob*>(dest);
        EXPECT_EQ(shared, source.Blob());
        EXPECT_EQ(shared->RefCount(), 2);
        TSharedObject::Release(shared);
        break;
      }
      case 'R': EXPECT_EQ(Hex(dest, body.size() / 2), body); break;
      case 'S': {
        const TSQLTimeStamp s = ReadUnaligned<TSQLTimeStamp>(dest);
        EXPECT_EQ(std::to_string(s.Year) + "," + std::to_string(s.Month) + "," + std::to_string(s.Day) + "," +
                      std::to_string(s.Hour) + "," + std::to_string(s.Minute) + "," + std::to_string(s.Second) +
                      "," + std::to_string(s.Fractions),
                  body);
        break;
      }
      case 'X': {
        size_t padding = 0;
        const std::string got = BytesAt(c.dest, dest, padding);
        if (body == "source") {
          EXPECT_EQ(got.substr(0, 68), Hex(static_cast<const Byte*>(source.Data()), 34).substr(0, got.size()));
        } else if (c.dest == dtBytes) {
          std::string want(body);
          while (want.size() >= 2 && want.substr(want.size() - 2) == "00") want.resize(want.size() - 2);
          EXPECT_EQ(got, want);
        } else {
          EXPECT_EQ(got, body);
        }
        break;
      }
      default: ADD_FAILURE() << "unknown expectation";
    }
    if (c.dest == dtHeapString || c.dest == dtHeapWideString || c.dest == dtHeapVarBytes)
      heap.DisposeBuf(ReadUnaligned<void*>(dest));
  }
  EXPECT_EQ(checked, 882);
}

}  // namespace
}  // namespace tervane
