#pragma once
// Building and inspecting piece chains in tests.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/memory/utilities/BlobData.h"

namespace tervane::test {

// A piece: its capacity and the bytes it uses (at most the capacity).
struct PieceContent {
  Integer capacity;
  std::string bytes;
  bool operator==(const PieceContent&) const = default;
};

// Holds the one reference of a shared object for a test.
template <class T>
class Owned {
 public:
  explicit Owned(T* object) : object_(object) {}
  ~Owned() { object_->Release(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  T* get() const { return object_; }

 private:
  T* object_;
};

inline PieceHeader* MakePiece(const PieceContent& plan) {
  PieceHeader* piece = TCRBlobData::AllocPiece(plan.capacity);
  std::memcpy(BlobPiece::Data(piece), plan.bytes.data(), plan.bytes.size());
  BlobPiece::SetUsed(piece, static_cast<Integer>(plan.bytes.size()));
  return piece;
}

inline void AppendPieces(TBlob& blob, const std::vector<PieceContent>& pieces) {
  for (const PieceContent& plan : pieces) blob.AppendPiece(MakePiece(plan));
}

inline std::vector<PieceContent> Shape(PieceHeader* first) {
  std::vector<PieceContent> pieces;
  for (PieceHeader* piece = first; piece; piece = BlobPiece::Next(piece))
    pieces.push_back({BlobPiece::Capacity(piece),
                      std::string(reinterpret_cast<const char*>(BlobPiece::Data(piece)),
                                  static_cast<std::size_t>(BlobPiece::Used(piece)))});
  return pieces;
}

inline std::vector<PieceContent> Shape(TBlob& blob) { return Shape(blob.GetFirstPiece()); }

// The chain's links agree both ways and every piece names the data as its owner.
inline bool ChainIsConsistent(TCRBlobData& data) {
  PieceHeader* prev = nullptr;
  for (PieceHeader* piece = data.FirstPiece(); piece; piece = BlobPiece::Next(piece)) {
    if (BlobPiece::Prev(piece) != prev || BlobPiece::Owner(piece) != &data) return false;
    if (BlobPiece::Used(piece) < 0 || BlobPiece::Used(piece) > BlobPiece::Capacity(piece)) return false;
    prev = piece;
  }
  return true;
}

inline std::string Contents(TBlob& blob) { return blob.GetAsBytes().ToString(); }

inline std::string Wide(std::u16string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

}  // namespace tervane::test
