#pragma once
// Reading and rewriting the clauses of a SELECT text without parsing it fully: the WHERE
// condition, the ORDER BY list and the FROM clause. The routines scan with the dialect's SQL
// lexer, so brackets, quoted strings and comments are respected; a keyword inside brackets (a
// sub-select) or directly after the macro character is no clause of the statement.
//
// Only the first statement of a text is read or changed: a ";" at the top level ends it. Text
// without a SELECT comes back unchanged (the getters answer the empty text). Lexer errors (an
// unknown control character) propagate; nothing else raises.

#include "data/memory/sql/SQLParser.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

// The character that starts a macro reference in SQL text ("&name").
constexpr AnsiChar MacroChar = '&';

// Joins `condition` to the top-level WHERE of the SELECT ("WHERE (old) AND condition"), or adds
// a WHERE before the clause that follows (on a new line). A condition of blanks changes nothing.
// `skipComments` makes the lexer step over comments.
AnsiString AddWhere(const AnsiString& sql, const AnsiString& condition, const TSQLParserClass& parserClass,
                    bool skipComments);

// Replaces the top-level WHERE condition by `condition`, adds a WHERE clause when there is
// none, or (empty condition) removes the WHERE clause with the blanks before it.
AnsiString SetWhere(const AnsiString& sql, const AnsiString& condition, const TSQLParserClass& parserClass);

// The text of the top-level FROM clause and of the WHERE condition.
AnsiString GetFrom(const AnsiString& sql, const TSQLParserClass& parserClass, bool skipComments);
AnsiString GetWhere(const AnsiString& sql, const TSQLParserClass& parserClass, bool skipComments);

// Replaces the ORDER BY list by `fields` (";" between fields is read as ","), adds an ORDER BY,
// or (empty list) removes it.
AnsiString SetOrderBy(const AnsiString& sql, const AnsiString& fields, const TSQLParserClass& parserClass);

// The ORDER BY list, trimmed; empty when there is none.
AnsiString GetOrderBy(const AnsiString& sql, const TSQLParserClass& parserClass);

}  // namespace tervane
