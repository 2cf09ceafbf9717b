#pragma once
// The data scenarios of the server dataset (open and fetch, master/detail, refresh, record
// changes, locks, generated statements) over a provider given as a parameter, against the
// provider's real server: each scenario creates its own tables, works on them through the
// components and reads back what the server holds. The test provider's scripted server runs no
// SQL, so it keeps its own component tests; a provider with a real server instantiates the suites
// in its dataset test executable (which adds DataScenarios.cpp, the scenario files and
// ConnectionScenarios.cpp to its sources):
//
//   INSTANTIATE_TEST_SUITE_P(MyProvider, DataSetScenarioTest,
//                            ::testing::Values(TScenarioProviderFactory{"MyProvider", &CreateMine}),
//                            ScenarioProviderName);
//
// Tables are named per process and test, so that runs sharing the server (host and Wine) never
// meet; the SQL the scenarios write is plain enough for any server of the family.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/access/components/DADataSet.h"
#include "data/access/tests/ConnectionScenarios.h"
#include "platform/core/Types.h"
#include "platform/dataset/DataLinks.h"

namespace tervane::testing {

class DataScenarioTest : public ::testing::TestWithParam<TScenarioProviderFactory> {
 protected:
  // The provider, and the scenario's connection, connected.
  void SetUp() override;
  // The datasets freed, the tables dropped, the connections freed.
  void TearDown() override;

  // Creates a table of this test from its column definitions ("id integer PRIMARY KEY, ...") and
  // answers its name (`base` with a suffix of this run); it is dropped at tear-down.
  AnsiString CreateTable(const std::string& base, const AnsiString& columns);
  // A name of this run for any other object a scenario creates (a sequence, a function), which it
  // drops itself.
  AnsiString UniqueName(const std::string& base) const;
  // Runs a statement on the scenario's connection (or on `on`).
  void Exec(const AnsiString& sql, TCustomDAConnection* on = nullptr);
  // The rows a query returns, each as its fields' texts joined with "|" (a null as "<null>").
  std::vector<std::string> Rows(const AnsiString& sql, TCustomDAConnection* on = nullptr);
  // The first field of the first row, as Rows writes it; "" without a row.
  std::string Scalar(const AnsiString& sql, TCustomDAConnection* on = nullptr);
  // A dataset of the provider's kind on the scenario's connection (or on `on`), with `sql` as its
  // text; freed at tear-down, before the connections.
  TCustomDADataSet& NewDataSet(const AnsiString& sql = {}, TCustomDAConnection* on = nullptr);
  // Another session on the same server, connected; one per test.
  TCustomDAConnection& SecondConnection();

  // The current record's fields, as Rows writes a row.
  static std::string CurrentRow(const TCustomDADataSet& dataSet);
  // Every record from the first, as Rows writes them; the dataset is left on its last record.
  static std::vector<std::string> AllRows(TCustomDADataSet& dataSet);

  std::unique_ptr<TScenarioProvider> provider;
  std::unique_ptr<TCustomDAConnection> connection;

 private:
  std::unique_ptr<TCustomDAConnection> NewConnection();

  std::string suffix_;
  std::vector<AnsiString> tables_;
  std::vector<std::unique_ptr<TCustomDADataSet>> dataSets_;
  std::unique_ptr<TCustomDAConnection> second_;
};

// The suites, one per subject; a provider instantiates each.
class DataSetScenarioTest : public DataScenarioTest {};

// Master/detail over two tables of this run: orders (pos, id, kind) and their items (item,
// order_id, qty); `source` shows the master.
class MasterDetailScenarioTest : public DataScenarioTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The orders in their order, open, as `source`'s dataset.
  TCustomDADataSet& OpenMaster();

  AnsiString orders;
  AnsiString items;
  std::unique_ptr<TDataSource> source;
};

class RefreshScenarioTest : public DataScenarioTest {};

// Record changes: the updater, cached updates, transactions, refresh after a post, update objects.
class UpdaterScenarioTest : public DataScenarioTest {};
// The statements the SQL generator writes, with the key and the updating table the dataset service
// finds, run on the server.
class SQLGeneratorScenarioTest : public DataScenarioTest {};
// Record locks over a table of two rows, (1, 10, 'one') and (2, 20, 'two').
class LockScenarioTest : public DataScenarioTest {
 protected:
  void SetUp() override;
  // Whether another session can lock the row now, without waiting for it.
  bool OthersCanLock(Integer id);
  // The table's rows through a dataset keyed by id, with StrictUpdate and the lock mode.
  TCustomDADataSet& OpenStock(TLockMode mode);
  // The table's rows as the server holds them.
  std::vector<std::string> Stock();

  AnsiString stock;
};

}  // namespace tervane::testing
