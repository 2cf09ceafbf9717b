#pragma once
// The provider registry and the provider base. The universal components name a provider by text
// and ask the registry for the provider object registered under that name. A provider answers
// capability questions, hands out the classes of its server objects, creates parameter blobs,
// owns its typed option lists and applies option lines to any of its objects.
//
// The registry is filled explicitly at program start (static initialisation order is not
// reliable): InitializeUniProviders registers the known descriptions, then each linked provider
// calls RegisterProvider. Close-down runs the other way round.

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "data/access/network/ConnectDialogService.h"
#include "data/access/network/ServerEnumerator.h"
#include "data/access/processors/DADumpProcessor.h"
#include "data/access/processors/DAScriptProcessor.h"
#include "data/access/provider/ProviderOptions.h"
#include "data/access/server/ConnectionPool.h"
#include "data/access/server/ServerAlerter.h"
#include "data/access/server/ServerCommand.h"
#include "data/access/server/ServerConnection.h"
#include "data/access/server/ServerLoader.h"
#include "data/access/server/ServerMetaData.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/access/server/ServerTransaction.h"
#include "data/access/sql/UniSqlFormatter.h"
#include "data/memory/dataset/FieldTypeMap.h"
#include "data/memory/dataset/MemDataSet.h"
#include "data/memory/utilities/SharedObject.h"
#include "platform/classes/Component.h"
#include "platform/system/Threads.h"

namespace tervane {

class TBlob;
class TCRCursor;
class TConverterManager;
class TDAParam;
class TUniProvider;

using TCRConnectionParametersClass = TMetaClass<TCRConnectionParameters>;
using TConverterManagerClass = TMetaClass<TConverterManager>;

// A class reference to a provider class, with the provider name the class answers before any
// instance exists.
class TUniProviderClass : public TMetaClass<TUniProvider, TComponent*> {
 public:
  TUniProviderClass() = default;

  // The class must declare `static AnsiString ClassProviderName()`.
  template <class Derived>
  static TUniProviderClass Of() {
    return TUniProviderClass(TMetaClass<TUniProvider, TComponent*>::Of<Derived>(), &Derived::ClassProviderName);
  }

  AnsiString GetProviderName() const { return getProviderName_(); }

 private:
  TUniProviderClass(const TMetaClass<TUniProvider, TComponent*>& base, AnsiString (*getProviderName)())
      : TMetaClass<TUniProvider, TComponent*>(base), getProviderName_(getProviderName) {}

  AnsiString (*getProviderName_)() = nullptr;
};

class TUniProvider : public TComponent {
  TERVANE_CLASS(TUniProvider, TComponent)

 public:
  explicit TUniProvider(TComponent* owner);
  ~TUniProvider() override;

  // The class's provider name; a provider must hide it (the base fails an assertion).
  static AnsiString ClassProviderName();
  virtual AnsiString GetProviderName() const;

  virtual bool IsDatabaseSupported() const { return false; }
  virtual bool IsPortSupported() const { return false; }
  virtual bool IsMultipleTransactionsSupported() const { return false; }
  virtual bool IsInOutParamSupported() const { return true; }
  virtual bool IsPoolingSupported() const { return true; }
  virtual bool NeedRecreateProcCall() const { return false; }
  virtual bool NeedIndexedArrayFieldNames() const { return false; }

  virtual TCRConnectionParametersClass GetConnectionParametersClass() const = 0;
  virtual TCRConnectionPoolManagerClass GetConnectionPoolingManagerClass() const = 0;
  virtual TCRConnectionClass GetConnectionClass() const = 0;
  virtual TCRServerEnumeratorClass GetServerEnumeratorClass() const = 0;
  virtual TCRTransactionClass GetTransactionClass() const = 0;
  virtual TSQLParserClass GetParserClass() const = 0;
  virtual TCRCommandClass GetCommandClass() const = 0;
  virtual TCRRecordSetClass GetRecordSetClass() const = 0;
  // The service of the provider's datasets; the base's TDADataSetService.
  virtual TDataSetServiceClass GetDataSetServiceClass() const;
  virtual TDAScriptProcessorClass GetScriptProcessorClass() const = 0;
  virtual TCRLoaderClass GetLoaderClass() const = 0;
  // TCRDummyAlerter in the base.
  virtual TCRAlerterClass GetAlerterClass() const;
  virtual TDADumpProcessorClass GetDumpProcessorClass() const = 0;
  virtual TFieldTypeMapClass GetFieldTypeMapClass() const = 0;
  virtual TCRMetaDataClass GetMetaDataClass() const = 0;
  virtual TConnectDialogServiceClass GetConnectDialogServiceClass() const = 0;
  virtual TUniSqlFormatterClass GetSqlFormatterClass() const = 0;
  virtual TConverterManagerClass GetConverterManagerClass() const = 0;

  // By the parameter's field type: ftBlob gives TCompressedBlob, ftMemo TBlob; any other type
  // raises "Unknown data type".
  virtual TClass GetBlobClass(const TDAParam& param) const;
  // A new blob of that class; the answer holds its one reference.
  virtual TSharedRef<TBlob> CreateBlob(const TDAParam& param) const;
  // A new cursor of the class GetBlobClass names for a cursor parameter; the answer holds its one
  // reference. The base has none: "Unknown data type".
  virtual TSharedRef<TCRCursor> CreateCursor(const TDAParam& param) const;

  // Applies option lines to one of the provider's objects, by its kind: the option list of the
  // kind is applied through the object's property setter. An object of another kind is left as
  // it is. `initial` (a new object) does not change the values applied.
  virtual void SetObjectProps(TObject& object, const TStrings& options, bool initial);

  virtual TOptionsList& GetConnectionOptions() = 0;
  virtual TOptionsList& GetSQLOptions() = 0;
  virtual TOptionsList& GetDataSetOptions() = 0;
  // Empty lists named after the provider in the base.
  virtual TOptionsList& GetScriptOptions();
  virtual TOptionsList& GetLoaderOptions();
  virtual TOptionsList& GetDumpOptions();
  virtual TOptionsList& GetAlerterOptions();

  // Empty in the base.
  virtual AnsiString GetCurrentSchema() { return AnsiString(); }

 protected:
  enum TOptionsKind { okConnection, okSQL, okDataSet, okScript, okLoader, okDump, okAlerter };
  // The provider's list of a kind, made and filled by `fill` on first request (once, whichever
  // thread asks first), then only read.
  TOptionsList& OptionsList(TOptionsKind kind, const std::function<void(TOptionsList&)>& fill = nullptr);

 private:
  std::mutex optionsLock_;
  std::array<std::unique_ptr<TOptionsList>, 7> options_;
};

// One registry entry.
class TUniProviderDesc : public TObject {
  TERVANE_CLASS(TUniProviderDesc, TObject)

 public:
  TUniProviderDesc(AnsiString providerName, AnsiString unitStem, AnsiString productShortName,
                   AnsiString packageIdentity, AnsiString packageFileStem);
  ~TUniProviderDesc() override;

  const AnsiString& ProviderName() const { return providerName_; }
  // The provider unit name: the stem followed by "UniProvider".
  AnsiString ProviderUnitName() const { return unitStem_ + "UniProvider"; }
  // The provider component class name: "T" followed by the unit name.
  AnsiString ProviderComponentName() const {
    // Appended rather than "T" + text: the i686 optimiser reports a false overlap for the latter.
    AnsiString name("T");
    name += ProviderUnitName();
    return name;
  }
  const AnsiString& ProductShortName() const { return productShortName_; }
  const AnsiString& PackageIdentity() const { return packageIdentity_; }
  const AnsiString& PackageFileStem() const { return packageFileStem_; }
  // The registered provider, or null; owned.
  TUniProvider* Provider() const { return provider_.get(); }

 private:
  friend class TUniProviders;

  AnsiString providerName_;
  AnsiString unitStem_;
  AnsiString productShortName_;
  AnsiString packageIdentity_;
  AnsiString packageFileStem_;
  std::unique_ptr<TUniProvider> provider_;
};

// The registry: descriptions in registration order under one lock; names compare ignoring case.
class TUniProviders : public TObject {
  TERVANE_CLASS(TUniProviders, TObject)

 public:
  TUniProviders() = default;
  TUniProviders(const TUniProviders&) = delete;
  TUniProviders& operator=(const TUniProviders&) = delete;
  ~TUniProviders() override;

  // Adds a description unless one of that name is present (then nothing happens).
  void RegisterProviderDesc(const AnsiString& providerName, const AnsiString& unitStem,
                            const AnsiString& productShortName, const AnsiString& packageIdentity,
                            const AnsiString& packageFileStem);
  TUniProviderDesc* FindProviderDesc(const AnsiString& name) const;
  // Exception "<name> is not a valid provider name" when there is none.
  TUniProviderDesc* GetProviderDesc(const AnsiString& name) const;
  // The registered provider of the name, or null; never raises.
  TUniProvider* GetProvider(const AnsiString& name) const;
  // Creates the class's instance (without owner) in the description of the class's name, which
  // must be one of the registry's. A provider already registered stays as it is.
  void RegisterProvider(const TUniProviderClass& providerClass);
  // Frees the description's provider; the description stays.
  void UnRegisterProvider(const TUniProviderClass& providerClass);
  Integer Count() const;
  const TUniProviderDesc& Desc(Integer index) const;

 private:
  TUniProviderDesc* Find(const AnsiString& name) const;

  mutable TCriticalSection lock_;
  std::vector<std::unique_ptr<TUniProviderDesc>> descs_;
};

// Creates the registry with the known descriptions, unless it exists.
void InitializeUniProviders();
// Frees the registry with its descriptions and providers, unless it is gone.
void FinalizeUniProviders();
// The registry; EAssertionFailed outside its life.
TUniProviders& UniProviders();

// Reports an unusable provider name: an empty name raises EDatabaseError "Provider is not
// defined", an unknown one "<name> is not a valid provider name", a known one whose provider is
// not registered the not-registered message naming its unit and component.
[[noreturn]] void RaiseProviderError(const AnsiString& name);

}  // namespace tervane
