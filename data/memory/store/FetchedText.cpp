/*
 * Keeps a fetched memo value as plain bytes behind a small header and turns it into a blob only on
 * demand. A fetch carves the text, writes its bytes and sets the used count; sizes, partial reads
 * and conversions are then answered from those bytes. Blob copies them into a compressed-capable
 * blob and stores that blob's address over them, so the byte-reading methods are valid only before
 * that point. The free functions at the end sort out which state a slot's object is in, and
 * callers go through them first.
 */
#include "data/memory/store/FetchedText.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "data/memory/store/CompressedBlob.h"
#include "data/memory/utilities/BlobData.h"
#include "data/memory/utilities/ValueArena.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemData";

bool AllAscii(const WideChar* units, std::size_t count) {
  return std::all_of(units, units + count, [](WideChar unit) { return unit < 0x80; });
}

}  // namespace

// Room is raised to the size of a pointer, so even an empty text can later hold its blob's
// address; with 8-byte pointers a 3-byte text gets 8 bytes.
TFetchedText* TFetchedText::Carve(TValueArena& arena, TForm form, Cardinal room) {
  return arena.NewWithRoom<TFetchedText>(std::max(room, kMinRoom), form);
}

void TFetchedText::SetUsed(Cardinal used) {
  used_ = used;
  // The same minimum applies when shrinking, otherwise Blob would write the address past the end
  // of the block.
  TValueArena::Shrink(*this, sizeof(TFetchedText) + std::max(used, kMinRoom));
}

// The text owns one reference on the blob it made and gives it up here.
TFetchedText::~TFetchedText() { TSharedObject::Release(MadeBlob()); }

TBlob* TFetchedText::MadeBlob() const {
  if (!blobMade_) return nullptr;
  TBlob* blob;
  // Copied out with memcpy because the storage is raw bytes, not a declared pointer object.
  std::memcpy(&blob, Bytes(), sizeof blob);
  return blob;
}

Cardinal TFetchedText::GetSizeAnsi() const {
  Assert(IsUnicode(), kModule, __LINE__, "GetSizeAnsi of an 8-bit text");
  // Outside the Far East code pages each UTF-16 unit counts as one byte, so halving the size is
  // enough; only multi-byte pages need the text measured.
  if (Form() == tfAscii || !IsFarEastCodePage()) return GetSize() / 2;
  const auto* units = reinterpret_cast<const WideChar*>(Bytes());
  const std::size_t count = used_ / 2;
  if (count == 0) return 0;
  if (AllAscii(units, count)) return static_cast<Cardinal>(count);
  // A null destination with size 0 makes the conversion only count the bytes it would need.
  return static_cast<Cardinal>(WideToMultiByte(code_page::Acp, 0, units, static_cast<int>(count), nullptr, 0));
}

Cardinal TFetchedText::GetSizeUnicode() const {
  Assert(!IsUnicode(), kModule, __LINE__, "GetSizeUnicode of a UTF-16 text");
  if (!IsFarEastCodePage()) return used_ * 2;
  if (used_ == 0) return 0;
  return 2 * static_cast<Cardinal>(
                 MultiByteToWide(code_page::Acp, 0, reinterpret_cast<const char*>(Bytes()), static_cast<int>(used_), nullptr, 0));
}

Cardinal TFetchedText::Read(Cardinal position, Cardinal count, void* dest) const {
  const Cardinal size = GetSize();
  if (position >= size) return 0;
  // The position is below the size here, so the subtraction cannot wrap.
  const Cardinal n = count == 0 ? size - position : std::min(count, size - position);
  if (Form() != tfAscii) {
    std::memcpy(dest, Bytes() + position, n);
    return n;
  }
  // The UTF-16 bytes of an ASCII text: each character, then a zero byte.
  auto* out = static_cast<Byte*>(dest);
  // For "AB" the blob form is A 0 B 0; reading 2 bytes from position 1 gives 0 (odd offset), then
  // B (offset 2, held byte 1).
  for (Cardinal k = 0; k < n; ++k) {
    const Cardinal at = position + k;
    out[k] = at % 2 == 0 ? Bytes()[at / 2] : 0;
  }
  return n;
}

// False means the text did not fit or could not be converted, and written is then 0. An empty
// value succeeds even with no room.
bool TFetchedText::TryReadAsString(void* dest, Cardinal room, Cardinal& written) const {
  Assert(IsUnicode(), kModule, __LINE__, "TryReadAsString of an 8-bit text");
  written = 0;
  if (Form() == tfAscii) {
    if (used_ == 0) return true;
    if (room < used_) return false;
    std::memcpy(dest, Bytes(), used_);
    written = used_;
    return true;
  }
  const std::size_t count = used_ / 2;
  if (count == 0) return true;
  if (room == 0) return false;
  // Room is capped at the largest int because the conversion takes a signed length; a larger value
  // could turn negative.
  const int length = WideToMultiByte(code_page::Acp, 0, reinterpret_cast<const WideChar*>(Bytes()), static_cast<int>(count),
                                     static_cast<char*>(dest),
                                     static_cast<int>(std::min<Cardinal>(room, std::numeric_limits<int>::max())));
  if (length <= 0) return false;
  written = static_cast<Cardinal>(length);
  return true;
}

AnsiString TFetchedText::GetAsString() const {
  switch (Form()) {
    case tfWide:
      // Converted straight from the held units, with no copy of them first.
      return WideToAnsi(std::u16string_view(reinterpret_cast<const WideChar*>(Bytes()), used_ / 2));
    // ASCII and 8-bit forms are both already ANSI bytes, so they are copied without conversion.
    default:
      return AnsiString(reinterpret_cast<const char*>(Bytes()), used_);
  }
}

WideString TFetchedText::GetAsWideString() const {
  switch (Form()) {
    case tfWide: {
      WideString text(used_ / 2, u'\0');
      if (!text.empty()) std::memcpy(text.data(), Bytes(), text.size() * 2);
      return text;
    }
    case tfAscii:
      // Each byte becomes one UTF-16 unit, which is exact since the values are below 0x80.
      return WideString(Bytes(), Bytes() + used_);
    default:
      return AnsiToWide(GetAsString());
  }
}

// The address overwrites the held bytes, so they must be copied into the piece first. The flag is
// set last: if making the blob throws, the text is still held and readable.
TBlob* TFetchedText::Blob() {
  if (TBlob* made = MadeBlob()) return made;
  // Carved beside the text while its arena lives, as the fetch would have carved it.
  TValueArena* arena = TValueArena::Of(*this);
  TCompressedBlob* blob = arena ? arena->New<TCompressedBlob>(IsUnicode(), *arena) : new TCompressedBlob(IsUnicode());
  try {
    const Cardinal size = GetSize();
    if (size > 0) {
      PieceHeader* piece = blob->NewPiece(static_cast<Integer>(size));
      // Read widens an ASCII text on the way, so the piece receives UTF-16 bytes and its size is
      // GetSize, not the held count.
      Read(0, size, BlobPiece::Data(piece));
      BlobPiece::SetUsed(piece, static_cast<Integer>(size));
      blob->AppendPiece(piece);
    }
  } catch (...) {
    blob->Release();
    throw;
  }
  blob->EnableRollback();
  TBlob* made = blob;
  std::memcpy(Bytes(), &made, sizeof made);
  blobMade_ = 1;
  return blob;
}

bool TFetchedText::LooksCompressed(const void* bytes, Cardinal size) {
  // The size test comes first so that memcmp never reads past a value shorter than the signature.
  return size > static_cast<Cardinal>(CompressedBlobHeaderSize) &&
         std::memcmp(bytes, CompressedBlobSignature.data(), CompressedBlobSignature.size()) == 0;
}

TFetchedText* HeldTextOf(TSharedObject* object) {
  // An exact class test is enough because the class is final. Any other object in the slot is
  // taken to be a TBlob by the two functions below, so nothing else may be stored there.
  if (!object || !IsExactly<TFetchedText>(*object)) return nullptr;
  auto* text = static_cast<TFetchedText*>(object);
  return text->MadeBlob() ? nullptr : text;
}

TBlob* MadeBlobOf(TSharedObject* object) {
  if (!object) return nullptr;
  if (IsExactly<TFetchedText>(*object)) return static_cast<TFetchedText*>(object)->MadeBlob();
  return static_cast<TBlob*>(object);
}

TBlob* BlobOf(TSharedObject* object) {
  if (!object) return nullptr;
  if (IsExactly<TFetchedText>(*object)) return static_cast<TFetchedText*>(object)->Blob();
  return static_cast<TBlob*>(object);
}

}  // namespace tervane
