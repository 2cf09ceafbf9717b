#pragma once
// TPgSQLTypes: the type registry of one connection. It decides what the record store makes of a
// server type identifier (OID) and type modifier: the internal data type, the sub type that keeps
// the PostgreSQL kind, length, scale, the bytes the value takes in a record and whether it is
// fixed-length; and, the other way, which OID a parameter of an internal type is sent as.
//
// Composite (row) types are found through the catalog; an OID found not to be one is remembered,
// so the catalog is asked once per OID.

#include <vector>

#include "data/postgresql/types/PgConnectionSettings.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/system/Threads.h"

namespace tervane {

class TFetchConverter;
class TPgRowType;
class TPgSQLConnection;

// The switches of one MapType call; who supplies which is the caller's business (record set,
// command, bound parameter).
struct TPgMapSwitches {
  bool AllFieldsAsText = false;
  bool UnknownAsString = false;
  bool CursorsAsText = false;
  bool EnableFMTBCD = false;
  bool EnableBCD = false;
  bool OIDAsInt = false;
  bool FlatBuffers = false;
  bool LongStrings = false;
};

// What MapType decides for a column, parameter or attribute; Length and Scale come in from
// DecodeTypeModifier and may change. Size is in bytes: object, blob and heap slots are a pointer.
struct TPgTypeMapping {
  Word DataType = 0;
  Word SubDataType = 0;
  Integer Length = 0;
  Integer Scale = 0;
  Integer Size = 0;
  bool Fixed = false;
  TPgRowType* RowType = nullptr;
};

class TPgSQLTypes : public TObject {
  TERVANE_CLASS(TPgSQLTypes, TObject)

 public:
  // The first OID the server gives to a type of a database; below it only the catalog's own row
  // types can be composite.
  static constexpr Integer FirstUserOID = 10000;
  // Unlimited text with UnknownAsString on.
  static constexpr Integer UnknownStringLength = 8191;
  // Strings from this length on go to the string heap when FlatBuffers is off.
  static constexpr Integer FlatStringLimit = 32;

  // `settings` are the connection's; they must outlive the registry. Without a connection no
  // composite type is found.
  explicit TPgSQLTypes(const TPgConnectionSettings& settings, TPgSQLConnection* connection = nullptr)
      : settings_(settings), connection_(connection) {}
  ~TPgSQLTypes() override;
  TPgSQLTypes(const TPgSQLTypes&) = delete;
  TPgSQLTypes& operator=(const TPgSQLTypes&) = delete;

  // The internal type of an OID (0: none); a composite type gives dtObject and its row type.
  Word GetInternalType(Integer oid, TPgRowType*& rowType);
  // Length and scale of a type modifier; 0 and 0 for types without one.
  static void DecodeTypeModifier(Integer oid, Integer modifier, Integer& length, Integer& scale);
  // `length` and `scale` as DecodeTypeModifier gave them; `converter` is the fetch converter a
  // mapping rule chose, or null.
  TPgTypeMapping MapType(Integer oid, Integer length, Integer scale, const TFetchConverter* converter,
                         const TPgMapSwitches& switches);
  // The OID a parameter of the internal type is described as to the server; 0 leaves the type to
  // the server (a date-time that names neither timestamp nor timestamptz, a time that names neither
  // time nor timetz).
  static Integer ParamTypeOID(Word dataType, Word subDataType);
  // The database type code (DBTypeCode) of an OID; 0 for none.
  static Word DBTypeOfOID(Integer oid);

  // The row type of a composite OID, or null: cached, or described from the catalog on the
  // connection (or on its type connection while a result is being read there). The registry
  // holds a reference on each row type it keeps. A failed catalog read raises its error.
  TPgRowType* GetRowTypeByOID(Integer oid);
  // The row type of "schema.name" or "name" (the current schema), or null.
  TPgRowType* GetRowTypeByName(const AnsiString& name);
  // The OIDs found not to be composite types so far.
  Integer NonCompositeCount();

 protected:
  // A seam for tests: called with a new description before the registry keeps it, with no lock
  // held, where another thread may describe and keep the same type meanwhile.
  virtual void RowTypeDescribed(TPgRowType& /*rowType*/) {}

 private:
  bool IsKnownNonComposite(Integer oid);
  void AddNonComposite(Integer oid);

  // The connection the catalog is read on: itself when idle, else its type connection.
  TPgSQLConnection& CatalogConnection();
  TPgRowType* KeepRowType(TPgRowType* rowType);

  const TPgConnectionSettings& settings_;
  TPgSQLConnection* connection_;
  TCriticalSection rowTypesLock_;
  std::vector<TPgRowType*> rowTypes_;
  TCriticalSection nonCompositeLock_;
  std::vector<Integer> nonComposite_;
};

}  // namespace tervane
