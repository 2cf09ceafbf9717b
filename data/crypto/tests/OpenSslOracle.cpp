/*
 * Runs ciphers and digests through OpenSSL's EVP interface to give the tests independent results.
 * Each cipher request fetches the algorithm by name, which first makes sure the providers are
 * loaded, then keys a context and passes the data through Update. The one-shot cipher call also
 * finalises its context, while the block and key-stream classes keep theirs keyed between calls.
 * Failures reported by OpenSSL become exceptions, so a test cannot go on to compare with a result
 * that was never made.
 */
#include "data/crypto/tests/OpenSslOracle.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tervane::test {

namespace {

// The default and legacy providers, loaded once and unloaded at exit.
class Providers {
 public:
  // Loading any provider explicitly turns off OpenSSL's automatic fallback to the default one, so
  // both are named here.
  Providers() : default_(OSSL_PROVIDER_load(nullptr, "default")), legacy_(OSSL_PROVIDER_load(nullptr, "legacy")) {
    if (!default_ || !legacy_) throw std::runtime_error("OpenSSL's default and legacy providers do not load");
  }
  ~Providers() {
    OSSL_PROVIDER_unload(legacy_);
    OSSL_PROVIDER_unload(default_);
  }
  Providers(const Providers&) = delete;
  Providers& operator=(const Providers&) = delete;

 private:
  OSSL_PROVIDER* default_;
  OSSL_PROVIDER* legacy_;
};

// The local static is built on the first call, even with several threads, and later calls cost
// almost nothing. It has to run before any fetch, or the legacy algorithms are not found.
void LoadProviders() { static Providers providers; }

void Check(int result, const char* what) {
  // EVP calls report success as exactly 1; zero and negative results both count as failure.
  if (result != 1) throw std::runtime_error(std::string("OpenSSL failed: ") + what);
}

struct CipherDeleter {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct ContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherDeleter>;
using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

CipherPtr FetchCipher(const char* name) {
  LoadProviders();
  CipherPtr cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
  if (!cipher) throw std::runtime_error(std::string("OpenSSL has no cipher ") + name);
  return cipher;
}

// A context keyed with a key of any length the cipher takes, padding off.
ContextPtr KeyedContext(const EVP_CIPHER* cipher, const Bytes& key, const Bytes& iv, bool encrypt) {
  ContextPtr context(EVP_CIPHER_CTX_new());
  // The cipher and direction are set first without a key, so that the key length can be changed
  // before any key bytes are read. Keying at once would read the default length, for example 16
  // bytes from a 10-byte CAST-128 key.
  Check(EVP_CipherInit_ex(context.get(), cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0), "init");
  Check(EVP_CIPHER_CTX_set_key_length(context.get(), static_cast<int>(key.size())), "key length");
  // The null cipher keeps the one already set. An empty iv becomes null, as ECB and RC4 take none.
  Check(EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                          encrypt ? 1 : 0),
        "key");
  Check(EVP_CIPHER_CTX_set_padding(context.get(), 0), "padding");
  return context;
}

Bytes Update(EVP_CIPHER_CTX* context, const std::uint8_t* data, std::size_t size) {
  // EVP_CipherUpdate may write up to a block more than its input, so there is spare room, and the
  // result is cut to what was written.
  Bytes out(size + 64);
  int written = 0;
  Check(EVP_CipherUpdate(context, out.data(), &written, data, static_cast<int>(size)), "update");
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace

Bytes OpenSslCipher(const char* name, const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt) {
  CipherPtr cipher = FetchCipher(name);
  ContextPtr context = KeyedContext(cipher.get(), key, iv, encrypt);
  Bytes out = Update(context.get(), data.data(), data.size());
  int more = 0;
  Bytes tail(64);
  // With padding off this adds no bytes and fails if the data ended inside a block.
  Check(EVP_CipherFinal_ex(context.get(), tail.data(), &more), "final");
  out.insert(out.end(), tail.begin(), tail.begin() + more);
  return out;
}

Bytes OpenSslDigest(const char* name, const Bytes& data) {
  LoadProviders();
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  if (!md) throw std::runtime_error(std::string("OpenSSL has no digest ") + name);
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned size = 0;
  int result = EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr);
  // Freed before the check, which may throw and would then skip the release of this raw pointer.
  EVP_MD_free(md);
  Check(result, "digest");
  out.resize(size);
  return out;
}

struct OpenSslBlocks::Contexts {
  ContextPtr encrypt;
  ContextPtr decrypt;
};

// A context works in one direction, so two are keyed. ECB carries nothing from block to block,
// which lets them serve any number of calls. The fetched cipher may go at the end of the
// constructor because each context holds its own reference.
OpenSslBlocks::OpenSslBlocks(const char* ecbName, const Bytes& key) : contexts_(std::make_unique<Contexts>()) {
  CipherPtr cipher = FetchCipher(ecbName);
  blockSize_ = EVP_CIPHER_get_block_size(cipher.get());
  contexts_->encrypt = KeyedContext(cipher.get(), key, {}, true);
  contexts_->decrypt = KeyedContext(cipher.get(), key, {}, false);
}

// Defined here, where Contexts is complete, because unique_ptr needs the full type to delete it.
OpenSslBlocks::~OpenSslBlocks() = default;

void OpenSslBlocks::Encrypt(std::uint8_t* block) {
  Bytes out = Update(contexts_->encrypt.get(), block, static_cast<std::size_t>(blockSize_));
  std::copy(out.begin(), out.end(), block);
}

void OpenSslBlocks::Decrypt(std::uint8_t* block) {
  // Padding must be off for this to work: with it on, OpenSSL holds back the last block when
  // deciphering and Update would return nothing.
  Bytes out = Update(contexts_->decrypt.get(), block, static_cast<std::size_t>(blockSize_));
  std::copy(out.begin(), out.end(), block);
}

struct OpenSslKeyStream::Context {
  ContextPtr context;
};

OpenSslKeyStream::OpenSslKeyStream(const Bytes& key) : context_(std::make_unique<Context>()) {
  CipherPtr cipher = FetchCipher("RC4");
  context_->context = KeyedContext(cipher.get(), key, {}, true);
}

OpenSslKeyStream::~OpenSslKeyStream() = default;

// RC4 XORs its key stream into the data, so enciphering zeros yields the stream itself. The
// context keeps its place: Next(3) followed by Next(5) gives the same bytes as Next(8).
Bytes OpenSslKeyStream::Next(std::size_t count) {
  Bytes zeros(count, 0);
  return Update(context_->context.get(), zeros.data(), count);
}

}  // namespace tervane::test
