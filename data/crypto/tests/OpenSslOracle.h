#pragma once
// OpenSSL as the oracle of the cipher and hash tests: its EVP ciphers (CBC whole blocks, ECB single
// blocks, the RC4 key stream) and digests. The legacy provider supplies Blowfish, CAST-128, DES,
// RC4, MD4 and RIPEMD-160.

#include <memory>

#include "data/crypto/tests/CryptoTestSupport.h"

namespace tervane::test {

// Whole-buffer encryption or decryption with padding off (the length must suit the cipher).
Bytes OpenSslCipher(const char* name, const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt);

Bytes OpenSslDigest(const char* name, const Bytes& data);

// A keyed cipher used one block at a time.
class OpenSslBlocks {
 public:
  OpenSslBlocks(const char* ecbName, const Bytes& key);
  ~OpenSslBlocks();
  OpenSslBlocks(const OpenSslBlocks&) = delete;
  OpenSslBlocks& operator=(const OpenSslBlocks&) = delete;

  void Encrypt(std::uint8_t* block);
  void Decrypt(std::uint8_t* block);
  int BlockSize() const { return blockSize_; }

 private:
  struct Contexts;
  std::unique_ptr<Contexts> contexts_;
  int blockSize_;
};

// The RC4 key stream of a key, continued from call to call.
class OpenSslKeyStream {
 public:
  explicit OpenSslKeyStream(const Bytes& key);
  ~OpenSslKeyStream();
  OpenSslKeyStream(const OpenSslKeyStream&) = delete;
  OpenSslKeyStream& operator=(const OpenSslKeyStream&) = delete;

  Bytes Next(std::size_t count);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace tervane::test
