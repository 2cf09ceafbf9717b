#pragma once
// Filter expressions of a record store: the scanner (TBoolParser), the expression tree and its
// evaluation on a record buffer.
//
//   expression := term { OR term }
//   term       := factor { AND factor }
//   factor     := "(" expression ")" | NOT factor | TRUE | FALSE | operand operator operand
//   operator   := = > < >= <= <> LIKE | NOT LIKE | IS NULL | IS NOT NULL
//   operand    := [-|+]number | 'text' | "text" | TRUE | FALSE | NULL | [any name] | ident{.ident}
//
// Text compared with "=" or LIKE is matched as a mask ("*" and "%" any run, "_" one character)
// unless the store's no-partial-compare option is on. Malformed text raises "Illegal filter
// expression"; an unknown field "Field <name> not found".

#include <memory>
#include <string_view>
#include <vector>

#include "data/memory/sql/Parser.h"
#include "data/memory/store/RecordStore.h"
#include "platform/values/Variant.h"

namespace tervane {

// Lexeme codes of the filter lists.
constexpr Integer fxEqual = 1;
constexpr Integer fxGreater = 2;
constexpr Integer fxLess = 3;
constexpr Integer fxGreaterEqual = 4;
constexpr Integer fxLessEqual = 5;
constexpr Integer fxNotEqual = 6;
constexpr Integer fxLeftParen = 7;
constexpr Integer fxRightParen = 8;
constexpr Integer fxMinus = 9;
constexpr Integer fxPlus = 10;
constexpr Integer fxLeftBracket = 11;
constexpr Integer fxRightBracket = 12;
constexpr Integer fxAND = 13;
constexpr Integer fxFALSE = 14;
constexpr Integer fxIS = 15;
constexpr Integer fxLIKE = 16;
constexpr Integer fxNOT = 17;
constexpr Integer fxNULL = 18;
constexpr Integer fxOR = 19;
constexpr Integer fxTRUE = 20;

// Built on first use, shared and never changed.
const TLexemeList& FilterSymbolList();
const TLexemeList& FilterKeywordList();

// The scanner of filter and index-field-name texts. In a quoted string two quotes in a row stand
// for one and do not end it.
class TBoolParser : public TParser {
  TERVANE_CLASS(TBoolParser, TParser)

 public:
  explicit TBoolParser(const AnsiString& text);

 protected:
  void InitParser() override;
  void ToEndOfString(AnsiChar quote) override;
};

enum FilterNodeType : Byte {
  ntEqual = 0,
  ntMore = 1,
  ntLess = 2,
  ntMoreEqual = 3,
  ntLessEqual = 4,
  ntNoEqual = 5,
  ntAnd = 6,
  ntOr = 7,
  ntNot = 8,
  ntField = 9,
  ntValue = 10,
  ntTrue = 11,
  ntFalse = 12,
  ntLike = 13,
  ntNotLike = 14
};

struct TExpressionNode {
  FilterNodeType NodeType = ntTrue;
  TExpressionNode* LeftOperand = nullptr;
  TExpressionNode* RightOperand = nullptr;
  TExpressionNode* NextOperand = nullptr;
  TFieldDesc* FieldDesc = nullptr;  // a field node
  Variant Value;                    // a constant node
};

// A parsed filter of one store; it owns every node of its tree.
class TFilterExpression : public TRecordFilter {
 public:
  // Parses at once; a malformed text raises and nothing is kept.
  TFilterExpression(TData& data, const AnsiString& text);

  bool Eval(void* recBuf) override;
  const TExpressionNode* Root() const { return root_; }

  // Nesting of parentheses and NOT beyond this is refused as malformed: evaluation recurses on it.
  static constexpr int kMaxNesting = 256;

 private:
  class Builder;

  bool EvalNode(const TExpressionNode* node);
  bool EvalChain(const TExpressionNode* node);
  bool EvalComparison(const TExpressionNode* node);
  Variant OperandValue(const TExpressionNode* operand);

  TData& data_;
  std::vector<std::unique_ptr<TExpressionNode>> nodes_;  // the allocation chain
  TExpressionNode* root_ = nullptr;
  void* record_ = nullptr;
  std::vector<const TExpressionNode*> chain_;  // operands of the AND/OR runs being evaluated
};

// The store's filter parser (FilterParserProc); installed when this module starts.
std::unique_ptr<TRecordFilter> ParseFilterExpression(TData& data, const AnsiString& text);
// Installs ParseFilterExpression as the store's parser; idempotent.
void LinkFilterParser();

// Mask matching: "*" and "%" match any run (the empty one too), "_" exactly one character,
// everything else itself. The whole text must match. 8-bit text counts double-byte characters of
// the ANSI code page as one.
bool MatchesMask(std::string_view text, std::string_view mask);
bool MatchesMask(std::u16string_view text, std::u16string_view mask);

}  // namespace tervane
