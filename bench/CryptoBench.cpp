// Throughput of each cipher (the chained mode over buffers of 16 B to 64 KiB) and each hash,
// beside OpenSSL's EVP twice:
//   - both sides with their special instructions masked (no AES-NI, SHA extensions or AVX: ours
//     through TCpuFeatureMask), so both run generic code;
//   - both sides as users run them, with the instructions they find on this machine.
// OpenSSL reads the mask while it loads, so each comparison has a process of its own: the program
// starts itself again with the mask and measures both sides on generic code, then starts itself
// once more without it and measures both as installed. Within a process the two sides are
// interleaved: every one of kRounds rounds measures each algorithm and size with ours and OpenSSL
// in turn (which goes first alternates), so a slow minute of the machine falls on both alike.
// SHA-0 has no OpenSSL peer: it is compared with our own SHA-1 only and left out of the means.
// Figures are MB/s by CPU time, medians over the rounds; ratios are our time over the peer's. A
// comparison's ratio is the geometric mean over the algorithms of the ratios at 64 KiB, taken in
// every round: its median over the rounds is printed with the spread. The last line is that ratio
// against OpenSSL as installed (as its users run it); the line above it gives both on generic code.

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchRounds.h"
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
using bench::MedianOf;

namespace {

// CPUID leaf 1 (ECX in the high half): AES-NI, PCLMULQDQ, FMA, AVX. Leaf 7: AVX2, the AVX-512
// family and the SHA extensions (EBX), VAES and VPCLMULQDQ (ECX).
constexpr const char* CapabilityMask = "~0x1200100200000000:~0x600FC230020";

// Which comparison a process measures, and the generic one's ratio carried to the last process.
constexpr const char* StageVariable = "TERVANE_CRYPTO_STAGE";
constexpr const char* GenericRatioVariable = "TERVANE_CRYPTO_GENERIC_RATIO";

// OpenSSL reads OPENSSL_ia32cap while the library loads, before main: set it (or clear it) and
// start again.
[[noreturn]] void Restart(char** argv, const char* stage, bool masked) {
  std::fflush(stdout);
  setenv(StageVariable, stage, 1);
  if (masked)
    setenv("OPENSSL_ia32cap", CapabilityMask, 1);
  else
    unsetenv("OPENSSL_ia32cap");
  execv("/proc/self/exe", argv);
  std::perror("re-executing the benchmark");
  std::exit(1);
}

constexpr std::size_t Sizes[] = {16, 64, 256, 1024, 8192, 65536};
constexpr std::size_t BytesPerRun = 2 << 20;
constexpr int Rounds = 5;

const TCpuFeatures NoExtensions{};

// MB/s of one run of `work` over `size`-byte buffers, by CPU time.
double Throughput(std::size_t size, const std::function<void()>& work) {
  const std::size_t repeats = std::max<std::size_t>(1, BytesPerRun / size);
  const double seconds = bench::BestCpuSeconds(1, [&] {
    for (std::size_t i = 0; i < repeats; ++i) work();
  });
  return static_cast<double>(repeats * size) / seconds / 1e6;
}

// An algorithm's figures: per size, the MB/s of each side in every round.
struct Row {
  std::string name;
  std::vector<std::vector<double>> ours;
  std::vector<std::vector<double>> peer;

  explicit Row(std::string rowName) : name(std::move(rowName)), ours(std::size(Sizes)), peer(std::size(Sizes)) {}
};

// Measures both sides at every size, the first side alternating with the round.
void MeasureRound(Row& row, int round, const std::function<double(std::size_t)>& ours,
                  const std::function<double(std::size_t)>& peer) {
  for (std::size_t s = 0; s < std::size(Sizes); ++s) {
    if (round % 2 == 0) {
      row.ours[s].push_back(ours(Sizes[s]));
      row.peer[s].push_back(peer(Sizes[s]));
    } else {
      row.peer[s].push_back(peer(Sizes[s]));
      row.ours[s].push_back(ours(Sizes[s]));
    }
  }
}

void Print(const Row& row) {
  std::printf("%-16s", row.name.c_str());
  for (std::size_t s = 0; s < row.ours.size(); ++s) {
    const double ours = MedianOf(row.ours[s]), peer = MedianOf(row.peer[s]);
    std::printf(" %8.1f/%-8.1f %5.2f", ours, peer, peer / ours);
  }
  std::printf("\n");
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

struct HashCase {
  const char* name;
  std::function<std::unique_ptr<THash_MD4>()> create;
  const char* evpName;  // null: no OpenSSL peer
};

// MB/s of one run of our hash over `size` bytes.
double OurHash(THash_MD4& hash, const std::vector<Byte>& buffer, std::size_t size) {
  return Throughput(size, [&] {
    hash.Init();
    hash.Calc(buffer.data(), static_cast<Integer>(size));
    hash.Done();
    bench::KeepAlive(*hash.DigestKey());
  });
}

// OpenSSL's digest of one kind.
class TOpenSslHash {
 public:
  explicit TOpenSslHash(const char* name) : md_(EVP_MD_fetch(nullptr, name, nullptr)), context_(EVP_MD_CTX_new()) {
    if (!md_ || !context_) {
      std::fprintf(stderr, "OpenSSL has no %s\n", name);
      std::exit(1);
    }
  }
  ~TOpenSslHash() {
    EVP_MD_CTX_free(context_);
    EVP_MD_free(md_);
  }
  TOpenSslHash(const TOpenSslHash&) = delete;
  TOpenSslHash& operator=(const TOpenSslHash&) = delete;

  double Throughput(const std::vector<Byte>& buffer, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    return ::Throughput(size, [&] {
      unsigned length = 0;
      EVP_DigestInit_ex(context_, md_, nullptr);
      EVP_DigestUpdate(context_, buffer.data(), size);
      EVP_DigestFinal_ex(context_, digest, &length);
      bench::KeepAlive(digest);
    });
  }

 private:
  EVP_MD* md_;
  EVP_MD_CTX* context_;
};

template <class T>
std::unique_ptr<TSymmetricAlgorithm> MakeCipher() {
  return std::make_unique<T>();
}

template <class T>
std::unique_ptr<THash_MD4> MakeHash() {
  return std::make_unique<T>();
}

// The geometric mean over the rows of the peer's time over ours at the largest size, in every
// round: its median and spread.
struct MeanRatio {
  double median, low, high;
};

MeanRatio MeanRatioOf(const std::vector<Row>& rows) {
  std::vector<double> means;
  for (std::size_t round = 0; round < static_cast<std::size_t>(Rounds); ++round) {
    double logSum = 0;
    for (const Row& row : rows) logSum += std::log(row.peer.back()[round] / row.ours.back()[round]);
    means.push_back(std::exp(logSum / static_cast<double>(rows.size())));
  }
  return {MedianOf(means), *std::min_element(means.begin(), means.end()), *std::max_element(means.begin(), means.end())};
}

}  // namespace

int main(int, char** argv) {
  const char* stage = std::getenv(StageVariable);
  if (!stage) Restart(argv, "generic", true);
  const bool generic = std::strcmp(stage, "generic") == 0;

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

  // Our side on generic code for the whole of the generic process (a cipher chooses its code when
  // keyed, a hash block by block).
  std::optional<TCpuFeatureMask> mask;
  if (generic) mask.emplace(NoExtensions);

  std::vector<std::unique_ptr<CipherPair>> pairs;
  for (const CipherCase& c : ciphers) pairs.push_back(std::make_unique<CipherPair>(c));
  std::vector<std::unique_ptr<THash_MD4>> ourHashes;
  std::vector<std::unique_ptr<TOpenSslHash>> peerHashes;
  for (const HashCase& h : hashes) {
    ourHashes.push_back(h.create());
    peerHashes.push_back(std::make_unique<TOpenSslHash>(h.evpName));
  }
  std::vector<Row> rows;
  for (const CipherCase& c : ciphers) rows.emplace_back(c.name);
  for (const HashCase& h : hashes) rows.emplace_back(h.name);
  Row sha0("SHA-0");  // beside our own SHA-1, both generic
  auto ourSha0 = MakeHash<THash_SHA>();
  auto ourSha1 = MakeHash<THash_SHA1>();

  std::vector<Byte> buffer(65536, 0xA5);
  for (int round = 0; round < Rounds; ++round) {
    for (std::size_t i = 0; i < std::size(ciphers); ++i) {
      CipherPair& pair = *pairs[i];
      MeasureRound(
          rows[i], round,
          [&](std::size_t size) {
            return Throughput(size, [&] { pair.ours->EncryptInPlace(buffer.data(), static_cast<Integer>(size)); });
          },
          [&](std::size_t size) {
            return Throughput(size, [&] {
              int written = 0;
              EVP_EncryptUpdate(pair.context, buffer.data(), &written, buffer.data(), static_cast<int>(size));
            });
          });
    }
    for (std::size_t i = 0; i < std::size(hashes); ++i)
      MeasureRound(
          rows[std::size(ciphers) + i], round, [&](std::size_t size) { return OurHash(*ourHashes[i], buffer, size); },
          [&](std::size_t size) { return peerHashes[i]->Throughput(buffer, size); });
    if (!generic) {
      TCpuFeatureMask sha0Mask(NoExtensions);
      MeasureRound(
          sha0, round, [&](std::size_t size) { return OurHash(*ourSha0, buffer, size); },
          [&](std::size_t size) { return OurHash(*ourSha1, buffer, size); });
    }
  }

  if (generic) {
    std::printf("MB/s ours/peer and the ratio (our time over the peer's), CPU time, median of %d interleaved rounds\n",
                Rounds);
    PrintHeader((std::string("Both on generic code, OPENSSL_ia32cap=") + CapabilityMask + ":").c_str());
  } else {
    PrintHeader("Both as installed (the AES, SHA and vector instructions each finds):");
  }
  for (const Row& row : rows) Print(row);
  const MeanRatio ratio = MeanRatioOf(rows);
  char ratioText[96];
  std::snprintf(ratioText, sizeof ratioText, "%.3f (rounds %.3f to %.3f)", ratio.median, ratio.low, ratio.high);
  std::printf("geometric mean at 64 KiB: %s\n\n", ratioText);

  mask.reset();
  ourHashes.clear();
  peerHashes.clear();
  pairs.clear();
  OSSL_PROVIDER_unload(legacyProvider);
  OSSL_PROVIDER_unload(defaultProvider);
  if (generic) {
    setenv(GenericRatioVariable, ratioText, 1);
    Restart(argv, "installed", false);
  }
  PrintHeader("SHA-0 beside our own SHA-1, both generic (OpenSSL has no SHA-0):");
  Print(sha0);
  const char* genericRatio = std::getenv(GenericRatioVariable);
  std::printf("ratio with both on generic code: %s\n", genericRatio ? genericRatio : "?");
  std::printf("ratio: %.3f\n", ratio.median);
}
