/*
 * Unpacks a skin container into a TacSkinConvertor. ReadPackedSkin loads a file into memory, hands
 * it to the convertor as its owned source and calls ParsePackedSkin, which checks the header and
 * then has ReadEntry take the entries one by one. The source's position is the only link between
 * entries, so each step must leave it exactly where the next one starts reading.
 */
#include "skin/engine/packed/PackedSkin.h"

#include <cstring>

#include "platform/classes/Files.h"
#include "platform/text/Format.h"
#include "skin/engine/packed/DecompressionStream.h"

namespace tervane {

namespace {

constexpr char kMagic[4] = {'A', 'S', 'z', 'f'};
constexpr const char* kDescriptionName = "OPTIONS.DAT";

// Upper case of ASCII letters only: names are code page 949 text, whose other bytes stay as they are.
AnsiString AsciiUpperCase(AnsiString text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Only the part from the last dot counts: "a.bmp.png" is no bitmap, nor is a name without a dot.
bool IsBitmapName(const AnsiString& name) {
  const auto dot = name.rfind('.');
  return dot != AnsiString::npos && AsciiUpperCase(name.substr(dot)) == ".BMP";
}

// Assembled unsigned, so the result does not depend on the host's byte order. Bytes FF FF FF FF
// give -1, which is why callers test a lower bound too.
Integer ReadInt32(TStream& source) {
  Byte bytes[4];
  source.ReadBuffer(bytes, sizeof bytes);
  return static_cast<Integer>(static_cast<LongWord>(bytes[0]) | static_cast<LongWord>(bytes[1]) << 8 |
                              static_cast<LongWord>(bytes[2]) << 16 | static_cast<LongWord>(bytes[3]) << 24);
}

[[noreturn]] void RaiseDamaged(const AnsiString& what) { throw Exception("Damaged packed skin: " + what); }

// Reads one entry, leaving the source on the next entry's first byte.
void ReadEntry(TacSkinConvertor& convertor, TStream& source, Integer index, Int64& total) {
  const Integer nameLength = ReadInt32(source);
  // Compared with what the source still holds, so a false length is refused before the name is
  // allocated.
  const Int64 left = source.Size() - source.Position();
  if (nameLength < 1 || nameLength > kMaxPackedSkinNameLength || nameLength > left)
    RaiseDamaged(Format("entry %d has a name length of %d", {index, nameLength}));
  AnsiString name(static_cast<std::size_t>(nameLength), '\0');
  source.ReadBuffer(name.data(), nameLength);

  const Integer size = ReadInt32(source);
  if (size < 1 || size > kMaxPackedSkinEntrySize)
    RaiseDamaged(Format("entry \"%s\" has an unpacked size of %d", {name, size}));
  // Summed before inflating. Two entries of 64 MB reach the limit exactly and pass; one further
  // byte raises.
  total += size;
  if (total > kMaxPackedSkinTotalSize)
    RaiseDamaged(Format("entry \"%s\" takes the unpacked size past %d MB", {name, Integer(kMaxPackedSkinTotalSize >> 20)}));

  auto data = std::make_unique<TMemoryStream>();
  // On the heap: the inflater carries its 64 KiB input buffer.
  auto inflater = std::make_unique<TZDecompressionStream>(source);
  data->CopyFrom(*inflater, size);
  // Inflate the trailer too: the end is only handed back to the source once zlib has seen it, and
  // it may not have been in the input buffer when the last byte came out.
  if (!inflater->Finish()) RaiseDamaged(Format("entry \"%s\" does not end after %d bytes", {name, size}));
  inflater.reset();

  if (AsciiUpperCase(name) == kDescriptionName) {
    convertor.SetOptionsStream(std::move(data));
  } else {
    // Must be worked out before the next line, which moves the name away.
    const bool isBitmap = IsBitmapName(name);
    convertor.AddImageItem(TacImageItem{std::move(name), isBitmap, std::move(data)});
  }
}

}  // namespace

// ---- TacSkinConvertor --------------------------------------------------------------------------

TacSkinConvertor::~TacSkinConvertor() { Clear(); }

void TacSkinConvertor::SetSource(TStream* borrowed) {
  // An owned stream is destroyed here, so the borrowed one must not be that same stream.
  ownedSource_.reset();
  source_ = borrowed;
}

void TacSkinConvertor::SetOwnedSource(std::unique_ptr<TStream> owned) {
  ownedSource_ = std::move(owned);
  source_ = ownedSource_.get();
}

void TacSkinConvertor::ReleaseSource() {
  // Cleared first, so the pointer never refers to a destroyed stream.
  source_ = nullptr;
  ownedSource_.reset();
}

void TacSkinConvertor::Clear() {
  while (!imageItems_.empty()) imageItems_.pop_back();
  optionsStream_.reset();
  ReleaseSource();
}

// ---- Reading -----------------------------------------------------------------------------------

void ReadPackedSkin(const AnsiString& fileName, std::unique_ptr<TacSkinConvertor>& convertor,
                        bool releaseSource) {
  if (!FileExists(fileName)) return;
  if (convertor) {
    // Happens before the load, so a file that exists but fails to load leaves the convertor empty.
    convertor->Clear();
  } else {
    convertor = std::make_unique<TacSkinConvertor>();
  }
  auto data = std::make_unique<TMemoryStream>();
  data->LoadFromFile(fileName);
  convertor->SetOwnedSource(std::move(data));
  ParsePackedSkin(convertor);
  // Not reached when parsing raises: a damaged container's source then stays with the convertor.
  if (releaseSource && convertor) convertor->ReleaseSource();
}

void ParsePackedSkin(std::unique_ptr<TacSkinConvertor>& convertor) {
  if (!convertor || !convertor->Source()) throw Exception("No packed skin data to read");
  TStream& source = *convertor->Source();
  source.SetPosition(0);
  char magic[sizeof kMagic];
  // Read instead of ReadBuffer, so data shorter than the magic gets the same message as a wrong
  // magic.
  if (source.Read(magic, sizeof magic) != sizeof magic || std::memcmp(magic, kMagic, sizeof magic) != 0) {
    // Destroys an owned source as well, so the reference above must not be used after this.
    convertor.reset();
    throw Exception("The loaded data is not a packed skin file of the Tervane skin library");
  }
  const Integer count = ReadInt32(source);
  if (count < 0 || count > kMaxPackedSkinEntries) RaiseDamaged(Format("the entry count is %d", {count}));
  // Set before the entries are read: a count of 5 gives 4, an empty container gives -1, and a
  // later failure leaves it above the number of items held.
  convertor->SetImageCount(count - 1);
  Int64 total = 0;
  for (Integer index = 0; index < count; ++index) ReadEntry(*convertor, source, index, total);
}

}  // namespace tervane
