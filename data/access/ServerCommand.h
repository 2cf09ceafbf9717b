#pragma once
// TCRCommand: the abstract server command, one SQL statement of one connection. A provider
// derives its command from it and names it as its connection's command class.
//
// Only the class-level part exists so far: the classes of the objects a connection creates for
// its provider (SQL information, parser, mapping rules). The command's statement, parameters and
// execution come with the command base itself.

#include "data/access/SQLInfo.h"
#include "data/memory/mapping/MapRules.h"
#include "data/memory/sql/SQLParser.h"
#include "platform/ClassInfo.h"

namespace tervane {

class TCRCommand : public TObject {
  TERVANE_CLASS(TCRCommand, TObject)

 public:
  TCRCommand() = default;
  TCRCommand(const TCRCommand&) = delete;
  TCRCommand& operator=(const TCRCommand&) = delete;
  ~TCRCommand() override = default;

  // Class-level operations; a provider's command hides those it changes with its own.
  // TSQLInfo.
  static TSQLInfoClass GetSQLInfoClass();
  // A provider must name its dialect's parser: the base raises EAssertionFailed.
  static TSQLParserClass GetParserClass();
  // TCRMapRules.
  static TCRMapRulesClass GetMapRulesClass();
};

// A class reference to TCRCommand or a provider's command, with the class-level operations of the
// class it names.
class TCRCommandClass : public TMetaClass<TCRCommand> {
 public:
  TCRCommandClass() = default;

  template <class Derived>
  static TCRCommandClass Of() {
    return TCRCommandClass(TMetaClass<TCRCommand>::Of<Derived>(), &Derived::GetSQLInfoClass,
                           &Derived::GetParserClass, &Derived::GetMapRulesClass);
  }

  TSQLInfoClass GetSQLInfoClass() const { return sqlInfoClassOf_(); }
  TSQLParserClass GetParserClass() const { return parserClassOf_(); }
  TCRMapRulesClass GetMapRulesClass() const { return mapRulesClassOf_(); }

 private:
  using SQLInfoClassOf = TSQLInfoClass (*)();
  using ParserClassOf = TSQLParserClass (*)();
  using MapRulesClassOf = TCRMapRulesClass (*)();

  TCRCommandClass(const TMetaClass<TCRCommand>& base, SQLInfoClassOf sqlInfoClassOf, ParserClassOf parserClassOf,
                  MapRulesClassOf mapRulesClassOf)
      : TMetaClass<TCRCommand>(base),
        sqlInfoClassOf_(sqlInfoClassOf),
        parserClassOf_(parserClassOf),
        mapRulesClassOf_(mapRulesClassOf) {}

  SQLInfoClassOf sqlInfoClassOf_ = nullptr;
  ParserClassOf parserClassOf_ = nullptr;
  MapRulesClassOf mapRulesClassOf_ = nullptr;
};

}  // namespace tervane
