#pragma once
// TPgSQLFuncParam: one argument or the result of a fast-path function call (a server function
// called by its identifier, without SQL), and TPgSQLLargeObjectsAPI: the identifiers of the
// server's large-object functions, read once per connection.

#include <vector>

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TPgSQLProtocol;

enum class TPgSQLFuncParamKind : Byte { fkInteger = 0, fkBuffer = 1 };

// An argument is NULL, an integer, or Size bytes at Buffer. A result names its kind and, for a
// buffer, the buffer and its room in Size; the call sets Size to the length the server returned
// (-1 for NULL), bounded for a buffer by the room, and, for an integer, Value.
struct TPgSQLFuncParam {
  bool IsNull = false;
  Integer Size = 0;
  TPgSQLFuncParamKind Kind = TPgSQLFuncParamKind::fkInteger;
  Integer Value = 0;
  // Pointer-sized: a buffer's address does not fit the integer on 64-bit builds. Arguments are
  // only read from it.
  void* Buffer = nullptr;

  static TPgSQLFuncParam Null() {
    TPgSQLFuncParam param;
    param.IsNull = true;
    return param;
  }
  static TPgSQLFuncParam Int(Integer value) {
    TPgSQLFuncParam param;
    param.Size = 4;
    param.Value = value;
    return param;
  }
  static TPgSQLFuncParam Bytes(void* buffer, Integer size) {
    TPgSQLFuncParam param;
    param.Kind = TPgSQLFuncParamKind::fkBuffer;
    param.Buffer = buffer;
    param.Size = size;
    return param;
  }
};
using TPgSQLFuncParams = std::vector<TPgSQLFuncParam>;

// The identifiers of the large-object functions; 0 until looked up. lo_create and lo_tell are
// looked up with the others, though no operation calls them.
class TPgSQLLargeObjectsAPI : public TObject {
  TERVANE_CLASS(TPgSQLLargeObjectsAPI, TObject)

 public:
  // Reads every identifier with one catalog query; the server must be 7.3 or later.
  void Load(TPgSQLProtocol& protocol);

  Integer lo_creat = 0;
  Integer lo_create = 0;
  Integer lo_open = 0;
  Integer lowrite = 0;
  Integer loread = 0;
  Integer lo_lseek = 0;
  Integer lo_tell = 0;
  Integer lo_close = 0;
  Integer lo_unlink = 0;
};

}  // namespace tervane
