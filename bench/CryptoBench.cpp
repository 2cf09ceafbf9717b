// Throughput of each cipher (the chained mode over buffers of 16 B to 64 KiB) and each hash,
// beside OpenSSL's EVP twice:
//   - both sides with their special instructions masked (no AES-NI, SHA extensions or AVX: ours
//     through TCpuFeatureMask), so both run generic code;
//   - both sides as users run them, with the instructions they find on this machine.
// OpenSSL reads the mask while it loads, so the program measures the second first, then starts
// itself again with the mask and measures ours and the first, passing its figures on. SHA-0 has no
// OpenSSL peer: it is compared with our own SHA-1 only and left out of the means. Times are the
// CPU time of the best of three runs; ratios are our time over the peer's. The last line is the
// geometric mean of the ratios at 64 KiB against OpenSSL as installed (as its users run it); the
// line above it gives the same mean with both sides on generic code.

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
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
#include "platform/system/CpuFeatures.h"

using namespace tervane;

namespace {

// CPUID leaf 1 (ECX in the high half): AES-NI, PCLMULQDQ, FMA, AVX. Leaf 7: AVX2, the AVX-512
// family and the SHA extensions (EBX), VAES and VPCLMULQDQ (ECX).
constexpr const char* CapabilityMask = "~0x1200100200000000:~0x600FC230020";

// OpenSSL's figures as installed, measured before the mask, travel to the masked run here.
constexpr const char* InstalledFiguresVariable = "TERVANE_CRYPTO_OPENSSL_INSTALLED";

// OpenSSL reads OPENSSL_ia32cap while the library loads, before main: set it and start again.
[[noreturn]] void RestartMasked(char** argv, const std::string& installedFigures) {
  setenv(InstalledFiguresVariable, installedFigures.c_str(), 1);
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
  double seconds = bench::BestCpuSeconds(Runs, [&] {
    for (std::size_t i = 0; i < repeats; ++i) work();
  });
  return static_cast<double>(repeats * size) / seconds / 1e6;
}

struct Row {
  std::string name;
  std::vector<double> ours;         // with the instructions we find
  std::vector<double> oursGeneric;  // with our instructions masked
  std::vector<double> peer;         // OpenSSL (generic code, or as installed), or our SHA-1 for SHA-0
};

const TCpuFeatures NoExtensions{};

void Print(const std::string& name, const std::vector<double>& ours, const std::vector<double>& peer) {
  std::printf("%-16s", name.c_str());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    std::printf(" %8.1f/%-8.1f %5.2f", ours[i], peer[i], peer[i] / ours[i]);
  }
  std::printf("\n");
  std::fflush(stdout);
}

void PrintHeader(const char* title) {
  std::printf("%s\n%-16s", title, "");
  for (std::size_t size : Sizes) std::printf(" %22zu B", size);
  std::printf("\n");
}

struct CipherCase {
  const char* name;
  std::function<std::unique_ptr<TSymmetricAlgorithm>()> create;
  const char* evpName;
  int keyLength;
};

// A cipher of both sides, keyed alike.
struct CipherPair {
  std::unique_ptr<TSymmetricAlgorithm> ours;
  EVP_CIPHER* cipher = nullptr;
  EVP_CIPHER_CTX* context = nullptr;

  explicit CipherPair(const CipherCase& c) : ours(c.create()) {
    std::vector<Byte> key(static_cast<std::size_t>(c.keyLength));
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<Byte>(i * 37 + 11);
    std::vector<Byte> iv(32, 0x5A);
    ours->SetKey(key.data(), c.keyLength);
    ours->SetIV(iv.data(), 0, ours->BlockSize());
    cipher = EVP_CIPHER_fetch(nullptr, c.evpName, nullptr);
    context = EVP_CIPHER_CTX_new();
    if (!cipher || !context || !EVP_EncryptInit_ex(context, cipher, nullptr, nullptr, nullptr) ||
        !EVP_CIPHER_CTX_set_key_length(context, c.keyLength) ||
        !EVP_EncryptInit_ex(context, nullptr, nullptr, key.data(), iv.data())) {
      std::fprintf(stderr, "OpenSSL cannot set up %s\n", c.evpName);
      std::exit(1);
    }
    EVP_CIPHER_CTX_set_padding(context, 0);
  }
  ~CipherPair() {
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(cipher);
  }
  CipherPair(const CipherPair&) = delete;
  CipherPair& operator=(const CipherPair&) = delete;
};

// MB/s at each size: OpenSSL's, and ours (as found and masked) when `withOurs`.
Row MeasureCipher(const CipherCase& c, bool withOurs) {
  Row row{c.name, {}, {}, {}};
  CipherPair pair(c);
  std::unique_ptr<CipherPair> generic;
  if (withOurs) {
    TCpuFeatureMask mask(NoExtensions);  // a cipher chooses its code when keyed
    generic = std::make_unique<CipherPair>(c);
  }
  std::vector<Byte> buffer(65536, 0xA5);
  for (std::size_t size : Sizes) {
    const auto count = static_cast<Integer>(size);
    if (withOurs) {
      row.ours.push_back(Throughput(size, [&] { pair.ours->EncryptInPlace(buffer.data(), count); }));
      row.oursGeneric.push_back(Throughput(size, [&] { generic->ours->EncryptInPlace(buffer.data(), count); }));
    }
    row.peer.push_back(Throughput(size, [&] {
      int written = 0;
      EVP_EncryptUpdate(pair.context, buffer.data(), &written, buffer.data(), count);
    }));
  }
  return row;
}

struct HashCase {
  const char* name;
  std::function<std::unique_ptr<THash_MD4>()> create;
  const char* evpName;  // null: no OpenSSL peer
};

std::vector<double> MeasureOurHash(const HashCase& h) {
  std::vector<double> figures;
  std::vector<Byte> buffer(65536, 0x3C);
  auto ours = h.create();
  for (std::size_t size : Sizes) {
    const auto count = static_cast<Integer>(size);
    figures.push_back(Throughput(size, [&] {
      ours->Init();
      ours->Calc(buffer.data(), count);
      ours->Done();
      bench::KeepAlive(*ours->DigestKey());
    }));
  }
  return figures;
}

std::vector<double> MeasureOpenSslHash(const HashCase& h) {
  std::vector<double> figures;
  std::vector<Byte> buffer(65536, 0x3C);
  unsigned char digest[EVP_MAX_MD_SIZE];
  EVP_MD* md = EVP_MD_fetch(nullptr, h.evpName, nullptr);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!md || !context) {
    std::fprintf(stderr, "OpenSSL has no %s\n", h.evpName);
    std::exit(1);
  }
  for (std::size_t size : Sizes) {
    figures.push_back(Throughput(size, [&] {
      unsigned length = 0;
      EVP_DigestInit_ex(context, md, nullptr);
      EVP_DigestUpdate(context, buffer.data(), size);
      EVP_DigestFinal_ex(context, digest, &length);
      bench::KeepAlive(digest);
    }));
  }
  EVP_MD_CTX_free(context);
  EVP_MD_free(md);
  return figures;
}

template <class T>
std::unique_ptr<TSymmetricAlgorithm> MakeCipher() {
  return std::make_unique<T>();
}

template <class T>
std::unique_ptr<THash_MD4> MakeHash() {
  return std::make_unique<T>();
}

std::string Join(const std::vector<double>& figures) {
  std::string text;
  for (double figure : figures) text += std::to_string(figure) + ",";
  return text;
}

std::vector<double> Split(const char* text) {
  std::vector<double> figures;
  for (char* end = nullptr; *text; text = end + 1) {
    figures.push_back(std::strtod(text, &end));
    if (*end != ',') break;
  }
  return figures;
}

// The geometric mean of the peer's time over ours at the largest size, and the table's rows.
double MeanRatio(const std::vector<Row>& rows, const std::vector<std::vector<double>>& peers, bool generic) {
  double logSum = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<double>& ours = generic ? rows[i].oursGeneric : rows[i].ours;
    Print(rows[i].name, ours, peers[i]);
    logSum += std::log(peers[i].back() / ours.back());
  }
  return std::exp(logSum / static_cast<double>(rows.size()));
}

}  // namespace

int main(int, char** argv) {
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
  };

  const char* installedFigures = std::getenv(InstalledFiguresVariable);
  if (!installedFigures) {
    // First OpenSSL as installed, then the rest with the mask.
    std::vector<double> figures;
    for (const CipherCase& c : ciphers) {
      std::vector<double> peer = MeasureCipher(c, false).peer;
      figures.insert(figures.end(), peer.begin(), peer.end());
    }
    for (const HashCase& h : hashes) {
      std::vector<double> peer = MeasureOpenSslHash(h);
      figures.insert(figures.end(), peer.begin(), peer.end());
    }
    RestartMasked(argv, Join(figures));
  }
  const std::vector<double> installed = Split(installedFigures);
  const std::size_t sizeCount = std::size(Sizes);
  if (installed.size() != (std::size(ciphers) + std::size(hashes)) * sizeCount) {
    std::fprintf(stderr, "%s holds %zu figures\n", InstalledFiguresVariable, installed.size());
    return 1;
  }

  std::vector<Row> rows;
  for (const CipherCase& c : ciphers) rows.push_back(MeasureCipher(c, true));
  for (const HashCase& h : hashes) {
    Row row{h.name, MeasureOurHash(h), {}, MeasureOpenSslHash(h)};
    TCpuFeatureMask mask(NoExtensions);  // a hash chooses its code block by block
    row.oursGeneric = MeasureOurHash(h);
    rows.push_back(std::move(row));
  }
  std::vector<double> sha0;
  {
    TCpuFeatureMask mask(NoExtensions);
    sha0 = MeasureOurHash({"SHA-0", MakeHash<THash_SHA>, nullptr});
  }
  const std::vector<double>& sha1 = rows.back().oursGeneric;

  std::vector<std::vector<double>> generic, asInstalled;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    generic.push_back(rows[i].peer);
    asInstalled.emplace_back(installed.begin() + static_cast<std::ptrdiff_t>(i * sizeCount),
                             installed.begin() + static_cast<std::ptrdiff_t>((i + 1) * sizeCount));
  }

  std::printf("MB/s ours/peer and the ratio (our time over the peer's), CPU time, best of %d runs\n", Runs);
  PrintHeader("Both as installed (the AES, SHA and vector instructions each finds):");
  const double installedRatio = MeanRatio(rows, asInstalled, false);
  std::printf("\n");
  PrintHeader((std::string("Both on generic code, OPENSSL_ia32cap=") + CapabilityMask + ":").c_str());
  const double genericRatio = MeanRatio(rows, generic, true);
  std::printf("\n");
  PrintHeader("SHA-0 beside our own SHA-1, both generic (OpenSSL has no SHA-0):");
  Print("SHA-0", sha0, sha1);

  OSSL_PROVIDER_unload(legacyProvider);
  OSSL_PROVIDER_unload(defaultProvider);
  std::printf("ratio with both on generic code: %.3f\n", genericRatio);
  std::printf("ratio: %.3f\n", installedRatio);
}
