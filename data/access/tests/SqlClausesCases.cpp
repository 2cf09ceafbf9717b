/*
 * Holds the input and expected output of the SQL clause routines as one table, and runs a row
 * through the routine it names. Each row gives the statement, the argument for the setters, the
 * exact text expected, and whether the input is valid SQL; two optional flags choose comment
 * skipping and the LIMIT dialect. Apply turns those flags into a parser class and a call. Expected
 * texts are exact down to blanks and "\r", so a change in a routine's spacing shows up as a
 * failing row.
 */
#include "data/access/tests/SqlClausesCases.h"

namespace tervane::testing {

// InitParser is called here because a virtual call made while the base part is being constructed
// can't reach this class's override; without it the clause list below would not be set.
TLimitSQLParser::TLimitSQLParser(const AnsiString& text) : TSQLParser(text) { InitParser(); }

void TLimitSQLParser::InitParser() {
  // The base setup runs first, so that the clause list set next is the one that stands.
  TSQLParser::InitParser();
  // The list is in the order in which clauses follow each other in a statement. With lxLIMIT after
  // lxORDER, a new ORDER BY goes in front of an existing limit: "select * from t limit 5" with "b"
  // becomes "select * from t ORDER BY b limit 5".
  SetClauses({lxWHERE, lxGROUP, lxHAVING, lxUNION, 118, lxMINUS, lxORDER, lxLIMIT});
}

namespace {
using R = TClauseRoutine;
// Speaks of the input only, not of whether the routine changes it: "update t set a=1" is valid and
// yet comes back from AddWhere as it was.
constexpr bool Valid = true;
// Used for the rows with "&where" or "&order", which the server check has to pass over.
constexpr bool Invalid = false;
constexpr bool SkipComments = true;
}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep
// references to its rows. A row marked Valid is also prepared on PostgreSQL, so it may use only
// the tables t and u with their columns. In statements with a WITH part the routines differ:
// AddWhere and SetWhere work on the main SELECT, while GetFrom, GetWhere, SetOrderBy and
// GetOrderBy take the first SELECT, inside the brackets.
const std::vector<TClauseCase>& ClauseCases() {
  // AddWhere brackets the old condition, so that an OR in it can't bind to the new part: "where
  // a=1 order by b" with "c=2" gives "where (a=1) AND c=2  order by b", with two blanks because
  // the added text ends in one and the original blank stays. SetWhere and SetOrderBy replace the
  // clause, and an empty argument removes it. SetOrderBy takes a list split by ";", so "a;b"
  // becomes "a,b". The trailing flags are positional: a LIMIT row must spell out false for
  // skipComments before its true.
  static const std::vector<TClauseCase> cases = {
      // AddWhere, condition c=2.
      {R::AddWhere, "select * from t where a=1 order by b", "c=2", "select * from t where (a=1) AND c=2  order by b",
       Valid},
      {R::AddWhere, "select * from t", "c=2", "select * from t\rWHERE c=2 ", Valid},
      {R::AddWhere, "select * from t  \r\n", "c=2", "select * from t\rWHERE c=2 ", Valid},
      {R::AddWhere, "select * from t where a=1", " \t ", "select * from t where a=1", Valid},
      {R::AddWhere, "select * from (select * from t where a=1) x", "c=2",
       "select * from (select * from t where a=1) x\rWHERE c=2 ", Valid},
      {R::AddWhere, "select * from t where a in (select a from u where b=1) order by a", "c=2",
       "select * from t where (a in (select a from u where b=1)) AND c=2  order by a", Valid},
      {R::AddWhere, "select * from t &where a=1", "c=2", "select * from t &where a=1\rWHERE c=2 ", Invalid},
      {R::AddWhere, "select * from t;", "c=2", "select * from t\rWHERE c=2 ;", Valid},
      // The old condition is closed before the ";", not after it.
      {R::AddWhere, "select * from t where a=1;", "c=2", "select * from t where (a=1) AND c=2 ;", Valid},
      {R::AddWhere, "select * from t where a=1 -- note", "c=2", "select * from t where (a=1 -- note\r) AND c=2 ",
       Valid},
      {R::AddWhere, "select * from t where a=1 -- note", "c=2", "select * from t where (a=1) AND c=2  -- note",
       Valid, SkipComments},
      {R::AddWhere, "select * from t where a=1 -- note\norder by b", "c=2",
       "select * from t where (a=1 -- note\r) AND c=2 \norder by b", Valid},
      {R::AddWhere, "select * from t where/* x */a=1", "c=2", "select * from t where(/* x */a=1) AND c=2 ", Valid},
      {R::AddWhere, "select * from t where s = 'a where b' order by a", "c=2",
       "select * from t where (s = 'a where b') AND c=2  order by a", Valid},
      {R::AddWhere, "SELECT c FROM t WHERE a=1 GROUP BY c", "c=2", "SELECT c FROM t WHERE (a=1) AND c=2  GROUP BY c",
       Valid},
      {R::AddWhere, "select a from t where a=1 union select a from u", "c=2",
       "select a from t where (a=1) AND c=2  union select a from u", Valid},
      {R::AddWhere, "with s as (select * from t where a=1) select * from s", "c=2",
       "with s as (select * from t where a=1) select * from s\rWHERE c=2 ", Valid},
      {R::AddWhere, "with s as (select * from t) select * from s where a=1 order by b", "c=2",
       "with s as (select * from t) select * from s where (a=1) AND c=2  order by b", Valid},
      {R::AddWhere, "update t set a=1", "c=2", "update t set a=1", Valid},
      {R::AddWhere, "select * from t where a=1 limit 5", "c=2", "select * from t where (a=1) AND c=2  limit 5", Valid,
       false, true},

      // SetWhere.
      {R::SetWhere, "select * from t where a=1 order by b", "", "select * from t order by b", Valid},
      {R::SetWhere, "select * from t where a=1 order by b", "c=2", "select * from t where c=2 order by b", Valid},
      {R::SetWhere, "select * from t where a=1", "  ", "select * from t", Valid},
      {R::SetWhere, "select * from t", "c=2", "select * from t WHERE c=2", Valid},
      {R::SetWhere, "select * from t order by b", "c=2", "select * from t WHERE c=2 order by b", Valid},
      {R::SetWhere, "select *\r\nfrom t\r\norder by b", "c=2", "select *\r\nfrom t\r  WHERE c=2\r\norder by b", Valid},
      {R::SetWhere, "select * from t where a=1;", "c=2", "select * from t where c=2;", Valid},
      {R::SetWhere, "select * from t;", "c=2", "select * from t WHERE c=2;", Valid},
      {R::SetWhere, "select * from t where(a=1) order by b", "c=2", "select * from t where c=2 order by b", Valid},
      {R::SetWhere, "select * from t where a=1 -- note", "c=2", "select * from t where c=2 -- note", Valid},
      {R::SetWhere, "select * from (select * from t where a=1) x where b=2", "",
       "select * from (select * from t where a=1) x", Valid},
      {R::SetWhere, "select a from t where a=1 group by a", "", "select a from t group by a", Valid},
      {R::SetWhere, "with s as (select * from t where a=1) select * from s where b=2 order by a", "c=2",
       "with s as (select * from t where a=1) select * from s where c=2 order by a", Valid},
      {R::SetWhere, "update t set a=1 where b=2", "c=2", "update t set a=1 where b=2", Valid},
      {R::SetWhere, "select * from t limit 5", "c=2", "select * from t WHERE c=2 limit 5", Valid, false, true},

      // GetFrom and GetWhere.
      {R::GetFrom, "select * from t where a=1 order by b", "", "t", Valid},
      {R::GetWhere, "select * from t where a=1 order by b", "", "a=1", Valid},
      {R::GetFrom, "select * from t  ", "", "t  ", Valid},
      {R::GetWhere, "select * from t", "", "", Valid},
      {R::GetFrom, "select t.a, u.b from t, u where t.a = u.a group by t.a, u.b", "", "t, u", Valid},
      {R::GetWhere, "select t.a from t, u where t.a = u.a group by t.a", "", "t.a = u.a", Valid},
      {R::GetFrom, "select * from t &where a=1", "", "t &where a=1", Invalid},
      {R::GetWhere, "select * from t &where a=1", "", "", Invalid},
      {R::GetWhere, "select * from t where a=1;", "", "a=1", Valid},
      {R::GetFrom, "select * from (select * from u where b=1) x where a=1", "", "(select * from u where b=1) x", Valid},
      {R::GetWhere, "select * from (select * from u where b=1) x where a=1", "", "a=1", Valid},
      {R::GetFrom, "select * from t /* c */ where a=1", "", "t /* c */", Valid},
      {R::GetFrom, "select * from t /* c */ where a=1", "", "t", Valid, SkipComments},
      // The first SELECT, inside the WITH part: its clauses end with the bracket around it.
      {R::GetFrom, "with s as (select a from t where a=1) select * from s", "", "t", Valid},
      {R::GetWhere, "with s as (select a from t where a=1) select * from s", "", "a=1", Valid},
      {R::GetFrom, "update t set a=1", "", "", Valid},

      // SetOrderBy.
      {R::SetOrderBy, "select * from t order by a", "b", "select * from t order by b", Valid},
      {R::SetOrderBy, "select * from t order by a", "", "select * from t", Valid},
      {R::SetOrderBy, "select * from t", "a;b", "select * from t ORDER BY a,b", Valid},
      {R::SetOrderBy, "select * from t where a=1", "b desc", "select * from t where a=1 ORDER BY b desc", Valid},
      {R::SetOrderBy, "select * from t order by a;", "b", "select * from t order by b;", Valid},
      {R::SetOrderBy, "select *\r\nfrom t", "a", "select *\r\nfrom t\r  ORDER BY a", Valid},
      {R::SetOrderBy, "select * from t order by(a)", "b", "select * from t order by b", Valid},
      {R::SetOrderBy, "select * from t order by a -- c", "b", "select * from t order by b -- c", Valid},
      {R::SetOrderBy, "select * from t where a in (select a from u order by a)", "b",
       "select * from t where a in (select a from u order by a) ORDER BY b", Valid},
      {R::SetOrderBy, "(select a from t) union (select a from u) order by a", "a desc",
       "(select a from t) union (select a from u) order by a desc", Valid},
      {R::SetOrderBy, "with s as (select a from t order by a) select * from s", "b",
       "with s as (select a from t order by b) select * from s", Valid},
      {R::SetOrderBy, "update t set a=1", "b", "update t set a=1", Valid},
      {R::SetOrderBy, "select * from t order by a limit 5", "b", "select * from t order by b limit 5", Valid, false,
       true},
      {R::SetOrderBy, "select * from t limit 5", "b", "select * from t ORDER BY b limit 5", Valid, false, true},

      // GetOrderBy.
      {R::GetOrderBy, "select * from t order by a, b", "", "a, b", Valid},
      {R::GetOrderBy, "select * from t", "", "", Valid},
      {R::GetOrderBy, "select * from t order by a;", "", "a", Valid},
      {R::GetOrderBy, "select * from t where a in (select a from u order by b) order by a desc", "", "a desc", Valid},
      {R::GetOrderBy, "select * from t &order by a", "", "", Invalid},
      {R::GetOrderBy, "with s as (select a from t order by a) select * from s", "", "a", Valid},
      {R::GetOrderBy, "(select a from t) union (select a from u) order by a", "", "a", Valid},
      {R::GetOrderBy, "select * from t order by a limit 5", "", "a", Valid, false, true},
  };
  return cases;
}

// Keeps no state, so a row can be run repeatedly with the same result. The getters ignore the
// argument, which is why their rows leave it empty.
AnsiString Apply(const TClauseCase& c) {
  // Every row with a LIMIT sets limitDialect, so that the limit ends the clause before it instead
  // of being taken as part of it.
  const TSQLParserClass parser =
      c.limitDialect ? TSQLParserClass::Of<TLimitSQLParser>() : TSQLParserClass::Of<TSQLParser>();
  // There is no default branch, which lets a compiler warn when a routine is added to the enum but
  // not here.
  switch (c.routine) {
    case R::AddWhere: return AddWhere(c.sql, c.argument, parser, c.skipComments);
    // No comment flag is passed here, nor for SetOrderBy and GetOrderBy, so setting skipComments
    // on such a row has no effect.
    case R::SetWhere: return SetWhere(c.sql, c.argument, parser);
    case R::GetFrom: return GetFrom(c.sql, parser, c.skipComments);
    case R::GetWhere: return GetWhere(c.sql, parser, c.skipComments);
    case R::SetOrderBy: return SetOrderBy(c.sql, c.argument, parser);
    case R::GetOrderBy: return GetOrderBy(c.sql, parser);
  }
  // Reached only with a value outside the enum; it gives the function a result on that path too.
  return {};
}

}  // namespace tervane::testing
