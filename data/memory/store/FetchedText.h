#pragma once
// TFetchedText: a memo value as a fetch delivered it, held in the fetch's value arena without a blob
// object of its own. A record's blob slot holds it where it would hold the blob, so a block of text
// rows takes one carved block per value instead of three (blob, data object, piece).
//
// Reads of the value (its size and its text in either width) come from the held bytes and answer
// what the store's blob would answer. The blob is made when something asks for the blob itself
// (TData::GetBlob, a write, a blob reference handed out): a TCompressedBlob holding the same bytes,
// with rollback enabled, as the store makes for a memo field. From then on that blob is the value:
// every record that holds this text reads and writes through it. The slots keep the held text (a
// dataset's record buffers may hold their references without counting them).
//
// Once the blob is made, the held bytes are never read again: the blob's address takes their place
// (a held text keeps room for it), so a text that never becomes a blob carries no pointer for one.
//
// A text is held in one of three forms: the UTF-16 units of a wide memo; the same text one byte per
// unit when every unit is ASCII (widening gives the units back, and ASCII is the same bytes in every
// ANSI code page); or the 8-bit bytes of a memo. Bytes that a compressed blob would take for its
// stored form are never held (LooksCompressed): such a value goes into a blob at once.

#include "data/memory/utilities/SharedObject.h"
#include "platform/core/Types.h"

namespace tervane {

class TBlob;
class TValueArena;

class TFetchedText final : public TSharedObject {
  TERVANE_CLASS(TFetchedText, TSharedObject)

 public:
  enum TForm : Byte { tfWide = 0, tfAscii = 1, tfBytes = 2 };

  // A held text of `form` with room for `room` bytes, carved from `arena`; null when it does not fit
  // an arena block. The caller writes the bytes (Bytes) and says how many it used (SetUsed).
  static TFetchedText* Carve(TValueArena& arena, TForm form, Cardinal room);
  Byte* Bytes() { return reinterpret_cast<Byte*>(this + 1); }
  const Byte* Bytes() const { return reinterpret_cast<const Byte*>(this + 1); }
  // At most the room; the arena takes the rest back when it can.
  void SetUsed(Cardinal used);

  TForm Form() const { return static_cast<TForm>(form_); }
  bool IsUnicode() const { return Form() != tfBytes; }
  // The value's size in its blob's form (UTF-16 bytes for a wide memo).
  Cardinal GetSize() const { return Form() == tfAscii ? 2 * used_ : used_; }
  // As TBlob: the length in the ANSI code page of a wide value, in UTF-16 bytes of an 8-bit one.
  Cardinal GetSizeAnsi() const;
  Cardinal GetSizeUnicode() const;
  // Up to `count` bytes of the blob form from `position` (count 0: to the end); answers how many.
  Cardinal Read(Cardinal position, Cardinal count, void* dest) const;
  // As TBlob::TryReadAsString of a wide value.
  bool TryReadAsString(void* dest, Cardinal room, Cardinal& written) const;
  AnsiString GetAsString() const;
  WideString GetAsWideString() const;

  // The blob once made, or null.
  TBlob* MadeBlob() const;
  // The blob that is this value: made on the first call, the same one after.
  TBlob* Blob();

  // Whether `size` bytes of a blob's value would be read as the compressed stored form.
  static bool LooksCompressed(const void* bytes, Cardinal size);

 protected:
  ~TFetchedText() override;

 private:
  friend class TValueArena;
  explicit TFetchedText(TForm form) : used_(0), form_(form), blobMade_(0) {}
  // The room a text keeps at least: the made blob's address goes there.
  static constexpr Cardinal kMinRoom = sizeof(TBlob*);

  // In the base's tail padding: a held text's header is the shared object's alone.
  Cardinal used_ : 29;
  Cardinal form_ : 2;
  Cardinal blobMade_ : 1;
};

// What a blob slot's object (a blob or a held text; null for none) reads as.
// The held text when no blob has been made for it, else null.
TFetchedText* HeldTextOf(TSharedObject* object);
// The blob, or a held text's blob once made; null for none or a held text without one.
TBlob* MadeBlobOf(TSharedObject* object);
// The blob, a held text's made when needed; null for none.
TBlob* BlobOf(TSharedObject* object);

}  // namespace tervane
