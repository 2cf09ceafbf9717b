#pragma once
// The ready-to-use hashers: SHA-1 and MD5 with the byte-array entry points. Both are initialised
// at creation and after every ComputeHash.

#include "data/crypto/Md5.h"
#include "data/crypto/Sha1.h"

namespace tervane {

class TSHA1CryptoServiceProvider : public THash_SHA1 {
  TERVANE_CLASS(TSHA1CryptoServiceProvider, THash_SHA1)

 public:
  TSHA1CryptoServiceProvider() { Init(); }

  void HashCorePtr(const void* data, Integer count) override;
  void HashCore(const TBytes& data, Integer offset, Integer count) override;
  TBytes HashFinal() override;
  void Initialize() override { Init(); }
};

class TMD5CryptoServiceProvider : public THash_MD5 {
  TERVANE_CLASS(TMD5CryptoServiceProvider, THash_MD5)

 public:
  TMD5CryptoServiceProvider() { Init(); }

  void HashCorePtr(const void* data, Integer count) override;
  void HashCore(const TBytes& data, Integer offset, Integer count) override;
  TBytes HashFinal() override;
  void Initialize() override { Init(); }
};

}  // namespace tervane
