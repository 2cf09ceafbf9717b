#include "data/memory/store/Blob.h"

#include <algorithm>
#include <array>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "data/memory/store/CompressedBlob.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemData";
constexpr Cardinal kAssignChunk = 65536;
// Characters are counted in the other form a chunk at a time, then one by one near the place.
constexpr std::size_t kTranslateChunk = 8192;
// The UTF-16 units measured at a time.
constexpr std::size_t kCountChunk = 4096;

[[noreturn]] void InvalidPosition() { throw Exception("Invalid BLOB position"); }

// The own-form offset (in bytes) of the place whose other-form offset is `position`, walking the
// text's characters: `charLength(i)` is the units of the character at unit i, `otherLength(i, n)`
// the other form's bytes of n units from i.
template <class CharLength, class OtherLength>
Cardinal TranslatePosition(Cardinal position, std::size_t unitCount, std::size_t unitBytes, CharLength charLength,
                           OtherLength otherLength) {
  UInt64 own = 0;
  UInt64 other = 0;
  std::size_t i = 0;
  while (i < unitCount) {
    std::size_t end = i;
    while (end < unitCount && end - i < kTranslateChunk) end += charLength(end);
    end = std::min(end, unitCount);
    UInt64 chunkOther = otherLength(i, end - i);
    if (other + chunkOther < position) {
      other += chunkOther;
      own += (end - i) * unitBytes;
      i = end;
      continue;
    }
    for (std::size_t k = i; k < end && other < position;) {
      std::size_t units = std::min(charLength(k), end - k);
      other += otherLength(k, units);
      own += units * unitBytes;
      k += units;
    }
    if (other == position) return static_cast<Cardinal>(own);
    InvalidPosition();
  }
  if (other == position) return static_cast<Cardinal>(own);
  InvalidPosition();
}

bool IsHighSurrogate(WideChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(WideChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::vector<WideChar> ToUnits(const AnsiString& bytes) {
  std::vector<WideChar> units(bytes.size() / 2);
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
  return units;
}

UInt64 AnsiLength(const WideChar* text, std::size_t count) {
  if (count == 0) return 0;
  // Every ANSI code page keeps ASCII as single bytes: plain text needs no conversion to be measured.
  if (std::all_of(text, text + count, [](WideChar unit) { return unit < 0x80; })) return count;
  return static_cast<UInt64>(
      WideToMultiByte(code_page::Acp, 0, text, static_cast<int>(count), nullptr, 0));
}

// A UTF-16 value read whole: on the stack for the short texts most values are, so measuring or
// converting one allocates nothing for its units.
class ValueUnits {
 public:
  // Room for `size` bytes; Fill with what a read of them answered.
  explicit ValueUnits(Cardinal size) : size_(size) {
    const std::size_t units = (static_cast<std::size_t>(size) + 1) / 2;
    if (units > local_.size()) {
      heap_.resize(units);
      data_ = heap_.data();
    }
  }
  ValueUnits(const ValueUnits&) = delete;
  ValueUnits& operator=(const ValueUnits&) = delete;

  Cardinal Size() const { return size_; }
  void* Bytes() { return data_; }
  // The bytes read; an odd last byte is no unit.
  void Fill(Cardinal read) { count_ = read / 2; }
  const WideChar* Data() const { return data_; }
  std::size_t Count() const { return count_; }

 private:
  Cardinal size_;
  std::array<WideChar, 256> local_;
  std::vector<WideChar> heap_;
  WideChar* data_ = local_.data();
  std::size_t count_ = 0;
};

// Whether `data` holds a value in its compressed form: only a read of the whole value keeps that
// form, a read of a part inflates the stored value for good.
bool HoldsCompressedForm(TCRBlobData& data) {
  const auto* compressed = dynamic_cast<const TCompressedBlobData*>(&data);
  return compressed && compressed->IsCompressed();
}

// Hands `take` the UTF-16 units of `blob` (its GetSize and Read) a chunk at a time, as the pieces are read; a surrogate pair cut by a chunk's end goes with the next chunk,
// and an odd last byte is no unit. Stops when `take` answers false, and answers whether every
// chunk was taken.
template <class Take>
bool ForEachUnitChunk(TBlob& blob, Take&& take) {
  const Cardinal size = blob.GetSize();
  std::array<WideChar, kCountChunk> units;
  std::size_t carried = 0;
  Cardinal position = 0;
  while (position < size) {
    const Cardinal wanted = std::min<Cardinal>(size - position, static_cast<Cardinal>((units.size() - carried) * 2));
    const Cardinal read = blob.Read(position, wanted, reinterpret_cast<Byte*>(units.data() + carried));
    // An odd byte of a short read before the end is read again with the next chunk, so that the
    // next read starts on a unit.
    const Cardinal got = position + read < size ? read & ~Cardinal{1} : read;
    if (got == 0) break;
    position += got;
    std::size_t count = carried + got / 2;
    carried = count > 0 && position < size && IsHighSurrogate(units[count - 1]) ? 1 : 0;
    count -= carried;
    if (!take(static_cast<const WideChar*>(units.data()), count)) return false;
    if (carried) units[0] = units[count];
  }
  return !carried || take(static_cast<const WideChar*>(units.data()), carried);
}

// The 8-bit length of `blob`'s UTF-16 text, counted a chunk at a time as the pieces are read: a
// long text is neither copied whole nor converted, only counted.
UInt64 CountAnsiLength(TBlob& blob) {
  UInt64 length = 0;
  ForEachUnitChunk(blob, [&](const WideChar* units, std::size_t count) {
    length += AnsiLength(units, count);
    return true;
  });
  return length;
}

UInt64 WideBytes(const char* text, std::size_t count) {
  if (count == 0) return 0;
  return 2 * static_cast<UInt64>(MultiByteToWide(code_page::Acp, 0, text, static_cast<int>(count), nullptr, 0));
}

}  // namespace

TBlob::TBlob(bool isUnicode) : TBlob(isUnicode, new TCRBlobData) {}

TBlob::TBlob(bool isUnicode, TCRBlobData* data) : isUnicode_(isUnicode), data_(data) {}

TBlob::~TBlob() {
  if (stored_) SetUseRollback(false);
  valid_ = 0;
  TSharedObject::Release(data_);
  TSharedObject::Release(rollback_);
}

TBlob* TBlob::CreateClone() { return new TBlob(isUnicode_); }

TCRBlobData* TBlob::CreateBlobData() { return new TCRBlobData; }

void TBlob::CheckValid() const {
  if (valid_ != kValid) throw Exception("Invalid BLOB");
}

void TBlob::CheckCached() const {
  if (!rollbackEnabled_) throw Exception("Blob must be in cached mode");
}

void TBlob::SaveToRollback() {
  CheckCached();
  TCRBlobData* rollback = CreateBlobData();
  try {
    data_->CopyToRollback(*rollback);
  } catch (...) {
    rollback->Release();
    throw;
  }
  TSharedObject::Release(rollback_);
  rollback_ = rollback;
}

void TBlob::PrepareChange() {
  if (rollbackEnabled_ && !rollback_) SaveToRollback();
}

Cardinal TBlob::GetSize() { return data_->GetSize(); }

void TBlob::SetSize(Cardinal size) {
  if (size != data_->GetSize()) PrepareChange();
  data_->SetSize(size);
}

void TBlob::SetIsUnicode(bool value) {
  if (value == isUnicode_) return;
  if (GetSize() > 0) throw Exception("Cannot change IsUnicode if Size > 0");
  isUnicode_ = value;
}

AnsiString TBlob::ReadAll() {
  AnsiString bytes(GetSize(), '\0');
  if (!bytes.empty()) bytes.resize(data_->Read(0, static_cast<Cardinal>(bytes.size()), bytes.data()));
  return bytes;
}

Cardinal TBlob::GetSizeAnsi() {
  Assert(isUnicode_, kModule, __LINE__, "GetSizeAnsi of an 8-bit blob");
  if (!IsFarEastCodePage()) return GetSize() / 2;
  // The text is read through the blob's own GetSize and Read, as GetAsString reads it: a blob that
  // holds its value elsewhere (a large object read straight from the server) measures what it reads.
  if (HoldsCompressedForm(*data_)) {
    ValueUnits units(GetSize());
    if (units.Size() > 0) units.Fill(Read(0, units.Size(), units.Bytes()));
    return static_cast<Cardinal>(AnsiLength(units.Data(), units.Count()));
  }
  return static_cast<Cardinal>(CountAnsiLength(*this));
}

Cardinal TBlob::GetSizeUnicode() {
  Assert(!isUnicode_, kModule, __LINE__, "GetSizeUnicode of a UTF-16 blob");
  if (!IsFarEastCodePage()) return GetSize() * 2;
  AnsiString bytes = ReadAll();
  return static_cast<Cardinal>(WideBytes(bytes.data(), bytes.size()));
}

Cardinal TBlob::TranslatePositionToUnicode(Cardinal position) {
  Assert(isUnicode_, kModule, __LINE__, "TranslatePositionToUnicode of an 8-bit blob");
  if (!IsFarEastCodePage() || position == 0) return position * 2;
  std::vector<WideChar> units = ToUnits(ReadAll());
  auto charLength = [&](std::size_t i) -> std::size_t {
    return IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]) ? 2 : 1;
  };
  auto otherLength = [&](std::size_t i, std::size_t n) { return AnsiLength(units.data() + i, n); };
  return TranslatePosition(position, units.size(), 2, charLength, otherLength);
}

Cardinal TBlob::TranslatePositionToAnsi(Cardinal position) {
  Assert(!isUnicode_, kModule, __LINE__, "TranslatePositionToAnsi of a UTF-16 blob");
  if (!IsFarEastCodePage() || position == 0) return position / 2;
  AnsiString bytes = ReadAll();
  const unsigned codePage = GetAnsiCodePage();
  auto charLength = [&](std::size_t i) -> std::size_t {
    return IsDBCSLeadByte(codePage, static_cast<Byte>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
  };
  auto otherLength = [&](std::size_t i, std::size_t n) { return WideBytes(bytes.data() + i, n); };
  return TranslatePosition(position, bytes.size(), 1, charLength, otherLength);
}

Cardinal TBlob::Read(Cardinal position, Cardinal count, void* dest) {
  CheckValid();
  CheckValue();
  return data_->Read(position, count, dest);
}

void TBlob::Write(Cardinal position, Cardinal count, const void* source) {
  CheckValid();
  PrepareChange();
  data_->Write(position, count, source);
}

void TBlob::Clear() {
  if (IsEmpty()) return;
  PrepareChange();
  data_->Clear();
}

void TBlob::Truncate(Cardinal size) {
  PrepareChange();
  data_->Truncate(size);
}

bool TBlob::IsEmpty() { return data_->IsEmpty(); }

void TBlob::Compact() { data_->Compact(); }

void TBlob::LoadFromStream(TStream& stream) {
  Clear();
  Int64 size = stream.Size();
  if (size <= 0) return;
  stream.SetPosition(0);
  std::vector<Byte> buffer(static_cast<std::size_t>(GetPieceSize()));
  Int64 position = 0;
  while (position < size) {
    Integer wanted = static_cast<Integer>(std::min<Int64>(static_cast<Int64>(buffer.size()), size - position));
    Integer got = stream.Read(buffer.data(), wanted);
    if (got <= 0) break;
    Write(static_cast<Cardinal>(position), static_cast<Cardinal>(got), buffer.data());
    position += got;
  }
}

void TBlob::SaveToStream(TStream& stream) {
  stream.SetSize(0);
  std::vector<Byte> buffer(static_cast<std::size_t>(GetPieceSize()));
  Cardinal position = 0;
  for (;;) {
    Cardinal got = Read(position, static_cast<Cardinal>(buffer.size()), buffer.data());
    if (got == 0) break;
    stream.WriteBuffer(buffer.data(), got);
    position += got;
  }
}

void TBlob::Commit() {
  Assert(!stored_, kModule, __LINE__, "Commit under the rollback view");
  TSharedObject::Release(rollback_);
  rollback_ = nullptr;
}

void TBlob::Cancel() {
  Assert(!stored_, kModule, __LINE__, "Cancel under the rollback view");
  if (!rollback_) return;
  data_->Release();
  data_ = rollback_;
  rollback_ = nullptr;
}

TBlob* TBlob::Clone(bool withOld, bool withCurrent) {
  TBlob* clone = CreateClone();
  try {
    if (withOld) {
      TRollbackView view(*this, true);
      clone->SetData(data_);
    } else if (withCurrent) {
      clone->SetData(data_);
    }
  } catch (...) {
    clone->Release();
    throw;
  }
  return clone;
}

void TBlob::Assign(TBlob& source) {
  // The same bytes already: clearing first would lose them.
  if (&source == this || source.data_ == data_) return;
  Clear();
  SetIsUnicode(source.IsUnicode());
  std::vector<Byte> buffer(kAssignChunk);
  Cardinal position = 0;
  for (;;) {
    Cardinal got = source.Read(position, kAssignChunk, buffer.data());
    if (got == 0) break;
    Write(position, got, buffer.data());
    position += got;
  }
}

void TBlob::SetData(TCRBlobData* data) {
  if (data == data_) return;
  Assert(!stored_, kModule, __LINE__, "SetData under the rollback view");
  Assert(data != nullptr, kModule, __LINE__, "SetData without data");
  data->AddRef();
  data_->Release();
  data_ = data;
}

void TBlob::SetUseRollback(bool value) {
  if (value) {
    if (stored_ || !rollback_) return;
    stored_ = data_;
    data_ = rollback_;
  } else if (stored_) {
    data_ = stored_;
    stored_ = nullptr;
  }
}

AnsiString TBlob::GetAsString() {
  if (isUnicode_) {
    if (HoldsCompressedForm(*data_)) return WideToAnsi(GetAsWideString());
    // Measured, then converted a chunk at a time straight into the result: neither a copy of the
    // UTF-16 text nor a destination larger than the result is allocated on the way.
    AnsiString text(static_cast<std::size_t>(CountAnsiLength(*this)), '\0');
    std::size_t written = 0;
    const bool converted = ForEachUnitChunk(*this, [&](const WideChar* units, std::size_t count) {
      if (count == 0) return true;
      const int room = static_cast<int>(std::min<std::size_t>(text.size() - written, std::numeric_limits<int>::max()));
      const int n = room > 0 ? WideToMultiByte(code_page::Acp, 0, units, static_cast<int>(count), text.data() + written, room) : 0;
      written += static_cast<std::size_t>(std::max(n, 0));
      return n > 0;
    });
    if (!converted) return WideToAnsi(GetAsWideString());
    text.resize(written);
    return text;
  }
  AnsiString text(GetSize(), '\0');
  if (!text.empty()) text.resize(Read(0, static_cast<Cardinal>(text.size()), text.data()));
  return text;
}

bool TBlob::TryReadAsString(void* dest, Cardinal room, Cardinal& written) {
  Assert(isUnicode_, kModule, __LINE__, "TryReadAsString of an 8-bit blob");
  // The units as GetAsWideString reads them, converted by the one call WideToAnsi makes twice
  // (measuring, then writing).
  ValueUnits units(GetSize());
  if (units.Size() > 0) units.Fill(Read(0, units.Size(), units.Bytes()));
  written = 0;
  if (units.Count() == 0) return true;
  if (room == 0 || units.Count() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int length = WideToMultiByte(code_page::Acp, 0, units.Data(), static_cast<int>(units.Count()),
                                     static_cast<char*>(dest),
                                     static_cast<int>(std::min<Cardinal>(room, std::numeric_limits<int>::max())));
  if (length <= 0) return false;
  written = static_cast<Cardinal>(length);
  return true;
}

void TBlob::SetAsString(const AnsiString& text) {
  if (isUnicode_) {
    SetAsWideString(AnsiToWide(text));
    return;
  }
  Clear();
  Write(0, static_cast<Cardinal>(text.size()), text.data());
}

WideString TBlob::GetAsWideString() {
  if (!isUnicode_) return AnsiToWide(GetAsString());
  Cardinal size = GetSize();
  if (size % 2 == 0) {
    WideString text(size / 2, u'\0');
    if (size > 0) text.resize(Read(0, size, text.data()) / 2);
    return text;
  }
  AnsiString bytes(size, '\0');
  if (size > 0) bytes.resize(Read(0, size, bytes.data()));
  WideString text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

void TBlob::SetAsWideString(const WideString& text) {
  if (!isUnicode_) {
    SetAsString(WideToAnsi(text));
    return;
  }
  Clear();
  Write(0, static_cast<Cardinal>(text.size() * 2), text.data());
}

TBytes TBlob::GetAsBytes() {
  Cardinal size = GetSize();
  if (size == 0) return {};
  TBytes bytes(size);
  Cardinal got = Read(0, size, bytes.Data());
  if (got < size) bytes.SetLength(got);
  return bytes;
}

void TBlob::SetAsBytes(const TBytes& bytes) {
  Clear();
  Write(0, static_cast<Cardinal>(bytes.Length()), bytes.Data());
}

void TBlob::AddCR() {
  CheckValid();
  CheckValue();
  PrepareChange();
  if (isUnicode_)
    data_->AddCRUnicode();
  else
    data_->AddCR();
}

void TBlob::RemoveCR() {
  CheckValid();
  CheckValue();
  PrepareChange();
  if (isUnicode_)
    data_->RemoveCRUnicode();
  else
    data_->RemoveCR();
}

}  // namespace tervane
