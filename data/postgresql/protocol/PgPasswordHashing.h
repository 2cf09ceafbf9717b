#pragma once
// The two hashed forms in which a PostgreSQL server may ask for the password: MD5 (over the
// password, the user name and a salt) and the traditional DES-based crypt(3) of Unix systems. Both
// work on bytes: callers pass the texts already in the server's encoding.

#include "platform/core/Bytes.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

// MD5 (RFC 1321) over byte arrays. The digest is the hash framework's MD5 (data/crypto), which has
// the block steps (initialise, update, finalise, transform); the protocol hashes whole arrays only,
// so this class offers the whole digest and no second copy of those steps.
class TMD5 : public TObject {
  TERVANE_CLASS(TMD5, TObject)

 public:
  // The 16-byte digest of the whole array.
  static TBytes ComputeHash(const TBytes& data);
  // The digest as 32 lower-case hexadecimal digits.
  static AnsiString HexDigest(const TBytes& data);
};

// The traditional DES-based crypt(3): a 13-character result, the two salt characters followed by
// 11 characters of the alphabet "./0-9A-Za-z".
class TUnixCrypt : public TObject {
  TERVANE_CLASS(TUnixCrypt, TObject)

 public:
  // Only the first 8 bytes of the password count. The salt is completed with "A" to two
  // characters; characters outside the alphabet count as "." (0): a server sends its salt from
  // the alphabet, and any other byte still gives a defined answer rather than an index outside
  // the table.
  static AnsiString Crypt(const AnsiString& salt, const AnsiString& password);
};

// The answer to an MD5 password request: "md5" and the hexadecimal MD5 of (the hexadecimal MD5 of
// password + user) followed by the 4 salt bytes.
AnsiString MakeMD5Password(const AnsiString& user, const AnsiString& password, const Byte salt[4]);

}  // namespace tervane
