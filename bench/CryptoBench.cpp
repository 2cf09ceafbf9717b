// Throughput of each cipher (the chained mode over buffers of 16 B to 64 KiB) and each hash,
// beside OpenSSL's EVP in the same run. OpenSSL's special instructions are masked (no AES-NI, SHA
// extensions or AVX), so both sides run generic code; the ratio is our time over OpenSSL's. The
// last line is the geometric mean of the ratios at 64 KiB.

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "data/crypto/Blowfish.h"
#include "data/crypto/Cast128.h"
#include "data/crypto/Des.h"
#include "data/crypto/Md4.h"
#include "data/crypto/Md5.h"
#include "data/crypto/Rc4.h"
#include "data/crypto/Rijndael.h"
#include "data/crypto/Ripemd160.h"
#include "data/crypto/Sha1.h"

using namespace tervane;

namespace {

// CPUID leaf 1 (ECX in the high half): AES-NI, PCLMULQDQ, FMA, AVX. Leaf 7: AVX2, the AVX-512
// family and the SHA extensions (EBX), VAES and VPCLMULQDQ (ECX).
constexpr const char* CapabilityMask = "~0x1200100200000000:~0x600FC230020";

// OpenSSL reads OPENSSL_ia32cap while the library loads, before main: set it and start again.
void MaskOpenSslCapabilities(char** argv) {
  const char* current = std::getenv("OPENSSL_ia32cap");
  if (current && std::strcmp(current, CapabilityMask) == 0) return;
  setenv("OPENSSL_ia32cap", CapabilityMask, 1);
  execv("/proc/self/exe", argv);
  std::perror("re-executing with OPENSSL_ia32cap");
  std::exit(1);
}

constexpr std::size_t Sizes[] = {16, 64, 256, 1024, 8192, 65536};
constexpr std::size_t BytesPerRun = 2 << 20;
constexpr int Runs = 3;

// MB/s of `work` over `size`-byte buffers.
double Throughput(std::size_t size, const std::function<void()>& work) {
  std::size_t repeats = std::max<std::size_t>(1, BytesPerRun / size);
  double seconds = bench::BestSeconds(Runs, [&] {
    for (std::size_t i = 0; i < repeats; ++i) work();
  });
  return static_cast<double>(repeats * size) / seconds / 1e6;
}

struct Row {
  std::string name;
  std::vector<double> ours;
  std::vector<double> peer;
};

void Print(const Row& row) {
  std::printf("%-16s", row.name.c_str());
  for (std::size_t i = 0; i < row.ours.size(); ++i) {
    std::printf(" %8.1f/%-8.1f %5.2f", row.ours[i], row.peer[i], row.peer[i] / row.ours[i]);
  }
  std::printf("\n");
  std::fflush(stdout);
}

struct CipherCase {
  const char* name;
  std::function<std::unique_ptr<TSymmetricAlgorithm>()> create;
  const char* evpName;
  int keyLength;
};

Row MeasureCipher(const CipherCase& c) {
  Row row{c.name, {}, {}};
  std::vector<Byte> key(static_cast<std::size_t>(c.keyLength));
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<Byte>(i * 37 + 11);
  std::vector<Byte> iv(32, 0x5A);
  std::vector<Byte> buffer(65536, 0xA5);

  auto ours = c.create();
  ours->SetKey(key.data(), c.keyLength);
  ours->SetIV(iv.data(), 0, ours->BlockSize());

  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, c.evpName, nullptr);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (!cipher || !context || !EVP_EncryptInit_ex(context, cipher, nullptr, nullptr, nullptr) ||
      !EVP_CIPHER_CTX_set_key_length(context, c.keyLength) ||
      !EVP_EncryptInit_ex(context, nullptr, nullptr, key.data(), iv.data())) {
    std::fprintf(stderr, "OpenSSL cannot set up %s\n", c.evpName);
    std::exit(1);
  }
  EVP_CIPHER_CTX_set_padding(context, 0);

  for (std::size_t size : Sizes) {
    const auto count = static_cast<Integer>(size);
    row.ours.push_back(Throughput(size, [&] { ours->EncryptInPlace(buffer.data(), count); }));
    row.peer.push_back(Throughput(size, [&] {
      int written = 0;
      EVP_EncryptUpdate(context, buffer.data(), &written, buffer.data(), count);
    }));
  }
  EVP_CIPHER_CTX_free(context);
  EVP_CIPHER_free(cipher);
  return row;
}

struct HashCase {
  const char* name;
  std::function<std::unique_ptr<THash_MD4>()> create;
  const char* evpName;
};

Row MeasureHash(const HashCase& h) {
  Row row{h.name, {}, {}};
  std::vector<Byte> buffer(65536, 0x3C);
  unsigned char digest[EVP_MAX_MD_SIZE];
  auto ours = h.create();
  EVP_MD* md = EVP_MD_fetch(nullptr, h.evpName, nullptr);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!md || !context) {
    std::fprintf(stderr, "OpenSSL has no %s\n", h.evpName);
    std::exit(1);
  }
  for (std::size_t size : Sizes) {
    const auto count = static_cast<Integer>(size);
    row.ours.push_back(Throughput(size, [&] {
      ours->Init();
      ours->Calc(buffer.data(), count);
      ours->Done();
      bench::KeepAlive(*ours->DigestKey());
    }));
    row.peer.push_back(Throughput(size, [&] {
      unsigned length = 0;
      EVP_DigestInit_ex(context, md, nullptr);
      EVP_DigestUpdate(context, buffer.data(), size);
      EVP_DigestFinal_ex(context, digest, &length);
      bench::KeepAlive(digest);
    }));
  }
  EVP_MD_CTX_free(context);
  EVP_MD_free(md);
  return row;
}

template <class T>
std::unique_ptr<TSymmetricAlgorithm> MakeCipher() {
  return std::make_unique<T>();
}

template <class T>
std::unique_ptr<THash_MD4> MakeHash() {
  return std::make_unique<T>();
}

}  // namespace

int main(int, char** argv) {
  MaskOpenSslCapabilities(argv);
  OSSL_PROVIDER* defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
  OSSL_PROVIDER* legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
  if (!defaultProvider || !legacyProvider) {
    std::fprintf(stderr, "OpenSSL's default and legacy providers do not load\n");
    return 1;
  }

  const CipherCase ciphers[] = {
      {"Blowfish", MakeCipher<TCipher_Blowfish>, "BF-CBC", 16},
      {"AES-128", MakeCipher<TCipher_Rijndael>, "AES-128-CBC", 16},
      {"AES-192", MakeCipher<TCipher_Rijndael>, "AES-192-CBC", 24},
      {"AES-256", MakeCipher<TCipher_Rijndael>, "AES-256-CBC", 32},
      {"DES", MakeCipher<TCipher_1DES>, "DES-CBC", 8},
      {"3DES", MakeCipher<TCipher_3DES>, "DES-EDE3-CBC", 24},
      {"CAST-128", MakeCipher<TCipher_Cast128>, "CAST5-CBC", 16},
      {"RC4", MakeCipher<TCipher_RC4>, "RC4", 16},
  };
  const HashCase hashes[] = {
      {"MD4", MakeHash<THash_MD4>, "MD4"},
      {"MD5", MakeHash<THash_MD5>, "MD5"},
      {"RIPEMD-160", MakeHash<THash_RipeMD160>, "RIPEMD160"},
      {"SHA-1", MakeHash<THash_SHA1>, "SHA1"},
      {"SHA-0 (v SHA-1)", MakeHash<THash_SHA>, "SHA1"},
  };

  std::printf("MB/s ours/OpenSSL and the ratio (our time over OpenSSL's), OPENSSL_ia32cap=%s\n", CapabilityMask);
  std::printf("%-16s", "");
  for (std::size_t size : Sizes) std::printf(" %22zu B", size);
  std::printf("\n");

  double logSum = 0;
  int count = 0;
  auto record = [&](const Row& row) {
    Print(row);
    logSum += std::log(row.peer.back() / row.ours.back());
    ++count;
  };
  for (const CipherCase& c : ciphers) record(MeasureCipher(c));
  for (const HashCase& h : hashes) record(MeasureHash(h));

  OSSL_PROVIDER_unload(legacyProvider);
  OSSL_PROVIDER_unload(defaultProvider);
  std::printf("ratio: %.3f\n", std::exp(logSum / count));
}
