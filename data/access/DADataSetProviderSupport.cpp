// TCustomDADataSet: the provider support a data provider reads and updates through.

#include <memory>

#include "data/access/DAConnection.h"
#include "data/access/DADataSet.h"
#include "data/access/DataAccessText.h"
#include "platform/DatabaseError.h"
#include "platform/NumberText.h"

namespace tervane {

// One pass from left to right turns each ? outside quotes and comments into :1, :2 and so on: "a =
// ? AND b = '?' AND c = ?" becomes "a = :1 AND b = '?' AND c = :2". PSExecuteStatement names its
// parameters to match.
AnsiString TCustomDADataSet::NumberQuestionMarks(const AnsiString& sql) {
  AnsiString result;
  result.reserve(sql.size() + 8);
  Integer number = 0;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // Quoted text or a quoted name, doubled quotes included: copied as it stands.
      std::size_t end = i + 1;
      while (end < n) {
        if (sql[end] == c) {
          if (end + 1 < n && sql[end + 1] == c) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      // An unterminated quote takes the rest of the text.
      end = end < n ? end + 1 : n;
      result.append(sql, i, end - i);
      i = end;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      std::size_t end = sql.find('\n', i);
      end = end == AnsiString::npos ? n : end;
      result.append(sql, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      std::size_t end = sql.find("*/", i + 2);
      end = end == AnsiString::npos ? n : end + 2;
      result.append(sql, i, end - i);
      i = end;
    } else if (c == '?') {
      // Appended in two steps: "x" + temporary trips a false -Wrestrict of GCC 12 at -O3.
      result += ':';
      result += IntToStr(++number);
      ++i;
    } else {
      result += c;
      ++i;
    }
  }
  return result;
}

Integer TCustomDADataSet::PSExecuteStatement(const AnsiString& sql, TParams* params,
                                              std::unique_ptr<TDataSet>* resultSet) {
  TCustomDAConnection* connection = UsedConnection();
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined), this);
  std::unique_ptr<TCustomDADataSet> statement = connection->CreateDataSet();
  statement->SetDebug(debug_);
  statement->SetTraceLocked(false);
  statement->SetTransaction(UsedUpdateTransaction());
  statement->SQL().SetText(NumberQuestionMarks(sql));
  TDAParams& own = statement->Params();
  // Whatever parameters the statement has by now go, leaving just the copies made below.
  own.Clear();
  for (Integer i = 0; params && i < params->Count(); ++i) {
    TParam* source = params->Items(i);
    TParam* param = own.CreateParam(source->DataType(), IntToStr(i + 1), source->ParamType());
    param->Assign(source);
    // Set again after Assign, so the name is the position whatever Assign copied: the third
    // parameter is "3" and answers to :3.
    param->SetName(IntToStr(i + 1));
    if (param->ParamType() == ptUnknown) param->SetParamType(ptInput);
  }
  statement->Execute();
  // Read before the move below, which leaves `statement` null. Without a `resultSet` the dataset
  // is destroyed on return.
  const Integer rows = statement->RowsAffected();
  if (resultSet) *resultSet = std::move(statement);
  return rows;
}

}  // namespace tervane
