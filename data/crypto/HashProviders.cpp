/*
 * Connects the byte-array and raw-memory feeds to the engines' Calc, CalcBytes and Done. Both
 * providers share the helpers below, so a digest run is any number of feeds, one Finish, then Init
 * before the next message.
 */
#include "data/crypto/HashProviders.h"

#include "data/memory/utilities/Marshal.h"

namespace tervane {

namespace {

void FeedPointer(THashAlgorithm& hash, const void* data, Integer count) {
  if (data && count > 0) hash.Calc(data, count);
}

void FeedBytes(THashAlgorithm& hash, const TBytes& data, Integer offset, Integer count) {
  if (!data.IsEmpty() && count > 0) hash.CalcBytes(data, offset, count);
}

TBytes Finish(THashAlgorithm& hash) {
  hash.Done();
  // The digest goes into a new array, 16 bytes for MD5, so the Init that follows cannot change a
  // result already handed out.
  TBytes digest(static_cast<std::size_t>(hash.DigestKeySize()));
  Marshal::Copy(hash.DigestKey(), digest, 0, hash.DigestKeySize());
  return digest;
}

}  // namespace

void TSHA1CryptoServiceProvider::HashCorePtr(const void* data, Integer count) { FeedPointer(*this, data, count); }

void TSHA1CryptoServiceProvider::HashCore(const TBytes& data, Integer offset, Integer count) {
  FeedBytes(*this, data, offset, count);
}

TBytes TSHA1CryptoServiceProvider::HashFinal() { return Finish(*this); }

void TMD5CryptoServiceProvider::HashCorePtr(const void* data, Integer count) { FeedPointer(*this, data, count); }

void TMD5CryptoServiceProvider::HashCore(const TBytes& data, Integer offset, Integer count) {
  FeedBytes(*this, data, offset, count);
}

TBytes TMD5CryptoServiceProvider::HashFinal() { return Finish(*this); }

}  // namespace tervane
