#pragma once
// What the SQL monitor reads of the objects it traces. The connection, transaction, SQL
// statement, dataset and pool classes each implement the interface of their kind; the monitor
// tells an object's kind from the interface it offers, and an object with none is of kind
// "other" (it is then traced by its name and class alone).

#include "platform/core/Types.h"

namespace tervane {

class TComponent;
class TObject;

class IMonitoredConnection {
 public:
  virtual ~IMonitoredConnection() = default;
  virtual AnsiString MonitorUsername() const = 0;
  virtual AnsiString MonitorServer() const = 0;
};

class IMonitoredTransaction {
 public:
  virtual ~IMonitoredTransaction() = default;
  // The transaction's (default) connection; may be null.
  virtual TComponent* MonitorConnection() const = 0;
};

// A SQL statement component or a dataset.
class IMonitoredStatement {
 public:
  virtual ~IMonitoredStatement() = default;
  // The component's connection; may be null.
  virtual TComponent* MonitorConnection() const = 0;
  // The rows the last execution affected.
  virtual Integer MonitorRowsAffected() const = 0;
  // The component's Debug property: a customised dialog shows only these.
  virtual bool MonitorDebug() const = 0;
};

class IMonitoredSQL : public IMonitoredStatement {};
class IMonitoredDataSet : public IMonitoredStatement {};

class IMonitoredPool {
 public:
  virtual ~IMonitoredPool() = default;
  // The manager that made the pool; may be null.
  virtual TObject* MonitorManager() const = 0;
  virtual Integer MonitorConnectionCount() const = 0;
  // The pool's connection parameters as text.
  virtual AnsiString MonitorConnectionParameters() const = 0;
};

class IMonitoredPoolManager {
 public:
  virtual ~IMonitoredPoolManager() = default;
};

}  // namespace tervane
