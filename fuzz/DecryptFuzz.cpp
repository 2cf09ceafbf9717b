// Decrypting stored field values: any bytes as 8-bit hex text, wide hex text, a byte value or a blob
// in pieces, under every algorithm, hash, header and hash action; or a real envelope of the input,
// then damaged (a byte flipped, cut short or padded with zeros). Every failure is one of the
// encryptor's own errors (never an assertion or an overrun); an undamaged envelope reads back as
// its plain bytes, and a value without the tag is left untouched.
//
// Input: six control bytes (algorithm; hash, header, hash action and value form; piece length;
// mode; damage position; damage value), then the value's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/crypto/Encryptor.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "platform/core/Exceptions.h"

using namespace tervane;

namespace {

void CheckAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define Check(condition) CheckAt(condition, __LINE__)

using Bytes = std::vector<Byte>;

class CountingRandom : public TScRandom {
 public:
  CountingRandom() : TScRandom(NoSeeding{}) {}
  void Fill(void* buffer, Integer count) override {
    for (Integer i = 0; i < count; ++i) static_cast<Byte*>(buffer)[i] = next_++;
  }

 private:
  Byte next_ = 0x5A;
};

constexpr Word Forms[] = {dtString, dtWideString, dtBytes, dtBlob};

AnsiString HexOf(const Bytes& bytes) {
  AnsiString text(bytes.size() * 2, '\0');
  BytesToHexText(bytes.data(), static_cast<Integer>(bytes.size()), text.data());
  return text;
}

// Decrypts `stored` in the given form; answers the plain bytes, or nothing when the value was not
// decrypted. Encryptor errors pass through.
// Text forms hold the hex text of `stored`, or with `raw` the bytes themselves as characters (so
// odd lengths, foreign characters and early terminators come too).
bool Decrypt(TCREncryptor& encryptor, Word form, const Bytes& stored, bool raw, std::size_t pieceLength,
             Bytes& plain) {
  Cardinal size = 0;
  bool result = false;
  switch (form) {
    case dtString: {
      AnsiString text = raw ? AnsiString(stored.begin(), stored.end()) : HexOf(stored);
      AnsiString before = text;
      result = encryptor.DecryptValue(text.data(), dtString, size);
      if (!result && size == before.size()) Check(text == before);
      plain.assign(text.data(), text.data() + std::min<std::size_t>(size, text.size()));
      break;
    }
    case dtWideString: {
      WideString text;
      if (raw) {
        for (std::size_t i = 0; i + 1 < stored.size(); i += 2)
          text += static_cast<char16_t>(stored[i] | stored[i + 1] << 8);
      } else {
        AnsiString hex = HexOf(stored);
        text.assign(hex.begin(), hex.end());
      }
      WideString before = text;
      result = encryptor.DecryptValue(text.data(), dtWideString, size);
      if (!result && size == before.size()) Check(text == before);
      const Byte* bytes = reinterpret_cast<const Byte*>(text.data());
      Check(size <= text.size() * 2);
      plain.assign(bytes, bytes + size);
      break;
    }
    case dtBytes: {
      Bytes value = stored;
      size = static_cast<Cardinal>(value.size());
      result = encryptor.DecryptValue(value.empty() ? nullptr : value.data(), dtBytes, size);
      Check(size <= value.size());
      if (!result && size == stored.size()) Check(value == stored);
      plain.assign(value.begin(), value.begin() + size);
      break;
    }
    default: {
      auto* blob = new TBlob(false);
      struct Ref {
        TBlob* blob;
        ~Ref() { blob->Release(); }
      } ref{blob};
      for (std::size_t at = 0; at < stored.size(); at += pieceLength) {
        std::size_t n = std::min(pieceLength, stored.size() - at);
        PieceHeader* piece = TBlob::AllocPiece(static_cast<Integer>(n));
        std::memcpy(BlobPiece::Data(piece), stored.data() + at, n);
        BlobPiece::SetUsed(piece, static_cast<Integer>(n));
        blob->AppendPiece(piece);
      }
      result = encryptor.DecryptValue(blob, dtBlob, size);
      Bytes content(blob->GetSize());
      if (!content.empty()) blob->Read(0, static_cast<Cardinal>(content.size()), content.data());
      if (result) Check(size == content.size());
      if (!result && size == stored.size()) Check(content == stored);
      plain = content;
      break;
    }
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  static CountingRandom random;
  TCREncryptor encryptor;
  encryptor.SetRandomSource(&random);
  encryptor.SetEncryptionAlgorithm(static_cast<TCREncryptionAlgorithm>(data[0] % 7));
  encryptor.SetHashAlgorithm(static_cast<TCRHashAlgorithm>(data[1] & 1));
  const auto header = static_cast<TCREncDataHeader>((data[1] >> 1 & 3) % 3);
  encryptor.SetDataHeader(header);
  encryptor.SetInvalidHashAction(static_cast<TCRInvalidHashAction>((data[1] >> 3 & 3) % 3));
  const Word form = Forms[data[1] >> 5 & 3];
  const std::size_t pieceLength = 1 + data[2] % 40;
  const Byte mode = data[3] % 4;  // 0: raw bytes; 1: an envelope; 2: flipped; 3: cut or padded
  const std::size_t damageAt = data[4];
  const Byte damage = data[5];
  encryptor.SetPassword("secret");
  Bytes input(data + 6, data + size);

  Bytes stored = input;
  if (mode > 0) {
    Cardinal length = static_cast<Cardinal>(input.size());
    Variant result;
    encryptor.EncryptValue(input.data(), dtBytes, length, result);
    if (VarIsNull(result)) return 0;
    TBytes envelope = result.AsBytes();
    stored.assign(envelope.Data(), envelope.Data() + envelope.Length());
    if (mode == 2 && damage != 0) stored[damageAt % stored.size()] ^= damage;
    if (mode == 3) {
      if (damage & 0x80) stored.resize(stored.size() + (damage & 0x7F), 0);
      else stored.resize(stored.size() - std::min<std::size_t>(stored.size(), damage & 0x3F));
    }
  }

  Bytes plain;
  try {
    const bool decrypted = Decrypt(encryptor, form, stored, mode == 0, pieceLength, plain);
    const bool intact = mode == 1 || (mode == 2 && damage == 0) ||
                        (mode == 3 && form == dtBytes && (damage & 0x80));
    if (intact && header != TCREncDataHeader::ehNone) {
      Check(decrypted);
      Check(plain == input);
    }
    if (mode == 1 && header == TCREncDataHeader::ehNone) Check(plain == input);
  } catch (const EAssertionFailed& e) {
    std::fprintf(stderr, "assertion: %s\n", e.what());
    std::abort();
  } catch (const Exception&) {
    // The encryptor's own errors: size, corrupt data, hash.
  }
  return 0;
}
