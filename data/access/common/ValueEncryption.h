#pragma once
// The encryptor's two value routines as hooks. The statement component installs the encryption in
// the parameter descriptions of its command; a record set installs both in the descriptors of the
// fields it decrypts. Either is bound to a TCREncryptor (its EncryptValue and DecryptValue) or to
// a test's stand-in.

#include "platform/core/Delegate.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

// Encrypts `size` bytes at `data`, of data kind 1 (8-bit text), 21 (bytes) or 25 (UTF-16 text),
// into `result`; `size` becomes the result's length, 0 when nothing was produced.
using TEncryptValueProc = TDelegate<void(const void* data, Word dataType, Cardinal& size, Variant& result)>;

// Decrypts in place a value of data kind 1, 13 (the TBlob itself), 21 or 25 of `size` bytes;
// `size` becomes the plain length. False when the value came back unchanged or, with `size` 0,
// when it is to be read as null.
using TDecryptValueProc = TDelegate<bool(void* data, Word dataType, Cardinal& size)>;

}  // namespace tervane
