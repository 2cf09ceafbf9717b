// Reading a stored compressed blob value: any bytes, as one piece or split into several, with the
// signature in front or not. Every failure is one of the compressed blob's own errors (never an
// assertion, an overrun or an allocation beyond what the bytes could inflate to) and leaves the
// stored bytes as they were; every success reads the same bytes whole, in parts and after being
// compressed again.
//
// Input: one control byte (bit 0: put the signature in front; bits 1-3: piece length class), then
// the value's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/memory/store/CompressedBlob.h"
#include "platform/core/Exceptions.h"

using namespace tervane;

namespace {

void CheckAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define Check(condition) CheckAt(condition, __LINE__)

struct BlobRef {
  TCompressedBlob* blob;
  explicit BlobRef(TCompressedBlob* b) : blob(b) {}
  ~BlobRef() { blob->Release(); }
  BlobRef(const BlobRef&) = delete;
  BlobRef& operator=(const BlobRef&) = delete;
};

TCompressedBlob* Stored(const std::string& value, std::size_t pieceLength) {
  auto* blob = new TCompressedBlob(false);
  for (std::size_t at = 0; at < value.size(); at += pieceLength) {
    std::size_t n = std::min(pieceLength, value.size() - at);
    PieceHeader* piece = TBlob::AllocPiece(static_cast<Integer>(n));
    std::memcpy(BlobPiece::Data(piece), value.data() + at, n);
    BlobPiece::SetUsed(piece, static_cast<Integer>(n));
    blob->AppendPiece(piece);
  }
  return blob;
}

// The stored bytes, piece by piece.
std::string Raw(TBlob& blob) {
  std::string bytes;
  for (PieceHeader* piece = blob.GetFirstPiece(); piece; piece = BlobPiece::Next(piece))
    bytes.append(reinterpret_cast<const char*>(BlobPiece::Data(piece)), static_cast<std::size_t>(BlobPiece::Used(piece)));
  return bytes;
}

bool IsBlobError(const Exception& e) {
  static const char* const kTexts[] = {"Invalid compressed blob size", "Invalid compressed blob header",
                                       "Invalid compressed blob data", "Invalid uncompressed blob size"};
  if (IsExactly<EAssertionFailed>(e)) return false;
  for (const char* text : kTexts)
    if (e.Message() == text) return true;
  return false;
}

// Runs `action`; a failure must be a blob error that left the stored bytes alone.
template <class Action>
bool Try(TBlob& blob, const std::string& stored, Action action) {
  try {
    action();
    return true;
  } catch (const Exception& e) {
    Check(IsBlobError(e));
    Check(Raw(blob) == stored);
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  std::string value;
  if (control & 1) value.assign(reinterpret_cast<const char*>(CompressedBlobSignature.data()), CompressedBlobSignature.size());
  value.append(reinterpret_cast<const char*>(data + 1), size - 1);
  static const std::size_t kPieceLengths[] = {SIZE_MAX, 1, 7, 20, 21, 64, 255, 4096};
  const std::size_t pieceLength = std::max<std::size_t>(1, std::min(kPieceLengths[(control >> 1) & 7], value.size()));

  BlobRef whole(Stored(value, pieceLength));
  Cardinal blobSize = 0;
  if (!Try(*whole.blob, value, [&] { blobSize = whole.blob->GetSize(); })) return 0;
  // A claimed size the stream could never inflate to is refused before anything is allocated.
  if (whole.blob->CompressedData()->IsCompressed())
    Check(static_cast<Int64>(blobSize) <= (static_cast<Int64>(value.size()) - CompressedBlobHeaderSize) * MaxInflateRatio);
  else
    Check(blobSize == value.size());

  std::string expected(blobSize, '\0');
  std::string storedNow = Raw(*whole.blob);
  bool read = Try(*whole.blob, storedNow, [&] {
    Cardinal got = whole.blob->Read(0, 0, expected.data());
    Check(got == blobSize);
  });
  if (!read) return 0;
  Check(whole.blob->GetSize() == blobSize);

  // Plain bytes that begin with the signature read as a (perhaps damaged) compressed value once they
  // lie in one piece: the stored format cannot tell them apart. Such values are only exercised.
  const bool ambiguous = !whole.blob->CompressedData()->IsCompressed() &&
                         expected.compare(0, CompressedBlobSignature.size(),
                                          reinterpret_cast<const char*>(CompressedBlobSignature.data()),
                                          CompressedBlobSignature.size()) == 0;
  BlobRef part(Stored(value, pieceLength));
  try {
    // A partial read of the same stored bytes answers the same bytes and leaves the value plain.
    if (blobSize > 1) {
      Cardinal from = blobSize / 3;
      std::string piece(blobSize - from, '\0');
      Cardinal got = part.blob->Read(from, blobSize - from, piece.data());
      Check(got == blobSize - from && piece == expected.substr(from));
      Check(ambiguous || !part.blob->CompressedData()->IsCompressed());
    }
    // Compressed again (when it pays) and read back whole.
    part.blob->CompressedData()->SetCompressed(true);
    if (!ambiguous) {
      Check(part.blob->GetSize() == blobSize);
      std::string again(blobSize, '\0');
      Check(part.blob->Read(0, blobSize, again.data()) == blobSize && again == expected);
    }
  } catch (const Exception& e) {
    Check(ambiguous && IsBlobError(e));
  }

  // A whole rewrite, then line ends added and removed. Rewritten in one piece, plain bytes that
  // begin with the signature read as a (perhaps damaged) compressed value: the stored format
  // cannot tell them apart, so only the kind of failure is checked.
  try {
    part.blob->Write(0, blobSize, expected.data());
    part.blob->AddCR();
    part.blob->RemoveCR();
    part.blob->GetAsBytes();
  } catch (const Exception& e) {
    Check(IsBlobError(e));
  }
  return 0;
}
