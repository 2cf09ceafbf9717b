/*
 * Turns filter text into a tree of nodes and evaluates that tree on one record buffer at a time.
 * The scanner supplies lexemes to a recursive-descent builder, which runs inside the
 * TFilterExpression constructor and puts its nodes into the expression's own vector. Eval then
 * stores the buffer in record_ and walks the tree, reading field values through the store and
 * matching text as masks where the store's options allow it. Since record_ and chain_ are shared
 * by the evaluation methods, one expression object can evaluate one record at a time. The parse
 * function is handed to the store through FilterParserProc.
 */
#include "data/memory/memstore/FilterExpression.h"

#include <algorithm>
#include <charconv>

#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/values/DateTimeText.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemData";

[[noreturn]] void IllegalExpression() { throw Exception("Illegal filter expression"); }

bool IsDateTimeType(Word type) { return type == dtDate || type == dtTime || type == dtDateTime; }

// Keeps the first apostrophe of a pair and skips the second, so "it''s" becomes "it's" and four in
// a row become two.
AnsiString ReduceDoubledApostrophes(const AnsiString& text) {
  AnsiString result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    result += text[i];
    if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') ++i;
  }
  return result;
}

template <class C>
bool IsRunWildcard(C c) {
  return c == C('*') || c == C('%');
}

// Greedy matching that backs up only to the last run wildcard: the same answers as trying every
// split at each wildcard, without the exponential cost of that search on hostile patterns.
template <class C>
bool MatchMask(std::basic_string_view<C> text, std::basic_string_view<C> mask) {
  // starMask and starText remember the last run wildcard and where its run ends for now. On a
  // mismatch the run grows by one character and matching resumes behind the wildcard. For text
  // "abcb" and mask "*b", the "b" at index 1 fits, but text remains, so the run grows to "ab",
  // then to "abc", and the final "b" completes the match.
  constexpr std::size_t kNone = std::basic_string_view<C>::npos;
  std::size_t t = 0, m = 0, starMask = kNone, starText = 0;
  while (t < text.size()) {
    // Tested before the literal comparison, so "*" or "%" in the mask acts as a wildcard even
    // where the text holds that same character.
    if (m < mask.size() && IsRunWildcard(mask[m])) {
      starMask = m++;
      starText = t;
    } else if (m < mask.size() && (mask[m] == C('_') || mask[m] == text[t])) {
      ++m;
      ++t;
    } else if (starMask != kNone) {
      m = starMask + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (m < mask.size() && IsRunWildcard(mask[m])) ++m;
  return m == mask.size();
}

bool HasHighBytes(std::string_view text) {
  // The cast matters where char is signed: a byte of 0x80 or above would be negative there and
  // never pass the comparison.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

Variant UpperCased(const Variant& value) {
  if (value.VType() == varOleStr) return Variant(WideUpperCase(value.AsWideString()));
  if (VarIsStr(value)) return Variant(AnsiUpperCase(value.AsString()));
  return value;
}

}  // namespace

const TLexemeList& FilterSymbolList() {
  static const TLexemeList list{{"=", fxEqual},        {">", fxGreater},       {"<", fxLess},
                                {">=", fxGreaterEqual}, {"<=", fxLessEqual},    {"<>", fxNotEqual},
                                {"(", fxLeftParen},     {")", fxRightParen},    {"-", fxMinus},
                                {"+", fxPlus},          {"[", fxLeftBracket},   {"]", fxRightBracket}};
  return list;
}

const TLexemeList& FilterKeywordList() {
  static const TLexemeList list{{"AND", fxAND},   {"FALSE", fxFALSE}, {"IS", fxIS}, {"LIKE", fxLIKE},
                                {"NOT", fxNOT},   {"NULL", fxNULL},   {"OR", fxOR}, {"TRUE", fxTRUE}};
  return list;
}

// ---- TBoolParser ----

TBoolParser::TBoolParser(const AnsiString& text) : TParser(text) { InitParser(); }

void TBoolParser::InitParser() {
  // The constructor of this class calls InitParser itself, because a virtual call made while the
  // TParser part is being constructed would not reach this override. The base setup runs first,
  // then the filter lists are set.
  TParser::InitParser();
  SetSymbolList(FilterSymbolList());
  SetKeywordList(FilterKeywordList());
}

void TBoolParser::ToEndOfString(AnsiChar quote) {
  // Leaves the position on the closing quote, or at the end of the text if there is none. In
  // it''s' the pair at 2 and 3 is stepped over and the scan stops at 5.
  Int64 pos = Position();
  while (!AtEnd(pos)) {
    if (GetChar(pos) == quote) {
      if (AtEnd(pos + 1) || GetChar(pos + 1) != quote) break;
      ++pos;  // a doubled quote stands for one
    }
    ++pos;
  }
  SetPosition(pos);
}

// ---- Parsing ----

class TFilterExpression::Builder {
 public:
  // The parse methods share one lexeme of lookahead: each is entered with code_ on its first
  // lexeme and returns with code_ on the first lexeme it did not use. Any new method has to keep
  // to this, or the callers' tests of code_ look at the wrong lexeme.
  Builder(TFilterExpression& owner, const AnsiString& text) : owner_(owner), parser_(text) {}

  TExpressionNode* Parse() {
    Next();
    TExpressionNode* root = Expression();
    // Text left over after a complete expression, such as a surplus ")", is refused here.
    if (code_ != lcEnd) IllegalExpression();
    return root;
  }

 private:
  void Next() {
    try {
      code_ = parser_.GetNext(lexem_);
    } catch (const Exception&) {
      IllegalExpression();  // a byte the scanner does not know
    }
  }

  TExpressionNode* NewNode(FilterNodeType type, TExpressionNode* left = nullptr, TExpressionNode* right = nullptr) {
    auto node = std::make_unique<TExpressionNode>();
    node->NodeType = type;
    node->LeftOperand = left;
    node->RightOperand = right;
    // The owner holds the node from here on, so a parse that throws halfway leaks nothing: the
    // vector is destroyed with the half-built expression. The raw links stay valid as the vector
    // grows, since the nodes themselves do not move.
    owner_.nodes_.push_back(std::move(node));
    return owner_.nodes_.back().get();
  }

  TExpressionNode* Expression() {
    TExpressionNode* node = Term();
    while (code_ == fxOR) {
      Next();
      // Builds to the left: "a OR b OR c" becomes ntOr(ntOr(a, b), c). EvalChain depends on this
      // shape, as it follows LeftOperand to collect a run.
      node = NewNode(ntOr, node, Term());
    }
    return node;
  }

  TExpressionNode* Term() {
    TExpressionNode* node = Factor();
    while (code_ == fxAND) {
      Next();
      node = NewNode(ntAnd, node, Factor());
    }
    return node;
  }

  TExpressionNode* Factor() {
    switch (code_) {
      case fxLeftParen: {
        NestingGuard guard(depth_);
        Next();
        TExpressionNode* node = Expression();
        if (code_ != fxRightParen) IllegalExpression();
        Next();
        return node;
      }
      case fxNOT: {
        NestingGuard guard(depth_);
        Next();
        // NOT takes a single factor, so it binds tighter than AND: "NOT a = 1 AND b = 2" means
        // (NOT a = 1) AND b = 2.
        return NewNode(ntNot, Factor());
      }
      // TRUE or FALSE at the start of a factor is the whole condition. "TRUE = x" is therefore
      // refused: the "=" stays unread and no caller accepts it. As the right operand of a
      // comparison both words are plain constants, see Operand.
      case fxTRUE:
        Next();
        return NewNode(ntTrue);
      case fxFALSE:
        Next();
        return NewNode(ntFalse);
      case fxMinus:
      case fxPlus:
      case fxLeftBracket:
      case lcString:
      case lcNumber:
      case lcIdent:
        return Comparison();
      default:
        IllegalExpression();
    }
  }

  TExpressionNode* Comparison() {
    TExpressionNode* left = Operand();
    FilterNodeType type;
    switch (code_) {
      case fxEqual: type = ntEqual; break;
      case fxGreater: type = ntMore; break;
      case fxLess: type = ntLess; break;
      case fxGreaterEqual: type = ntMoreEqual; break;
      case fxLessEqual: type = ntLessEqual; break;
      case fxNotEqual: type = ntNoEqual; break;
      case fxLIKE: type = ntLike; break;
      case fxNOT:
        Next();
        if (code_ != fxLIKE) IllegalExpression();
        type = ntNotLike;
        break;
      // IS NULL becomes an equality with a Null constant and IS NOT NULL an inequality, so
      // evaluation needs no node types of its own for them. No second operand is read.
      case fxIS: {
        Next();
        type = ntEqual;
        if (code_ == fxNOT) {
          Next();
          type = ntNoEqual;
        }
        if (code_ != fxNULL) IllegalExpression();
        Next();
        return NewNode(type, left, Constant(Null()));
      }
      default:
        IllegalExpression();
    }
    Next();
    return NewNode(type, left, Operand());
  }

  TExpressionNode* Constant(Variant value) {
    TExpressionNode* node = NewNode(ntValue);
    node->Value = std::move(value);
    return node;
  }

  TExpressionNode* Operand() {
    switch (code_) {
      case fxMinus:
      case fxPlus: {
        const bool negative = code_ == fxMinus;
        Next();
        // A sign has to be followed by a number, so "--5" or "-Price" is refused. A signed number
        // is stored as a double even when it is whole, while an unsigned "5" becomes an Int64.
        if (code_ != lcNumber) IllegalExpression();
        double value = 0;
        if (!TryStrToFloat(lexem_, value)) IllegalExpression();
        Next();
        return Constant(Variant(negative ? -value : value));
      }
      case fxLeftBracket:
        return FieldNode(BracketedName());
      case fxTRUE:
      case fxFALSE: {
        const bool value = code_ == fxTRUE;
        Next();
        return Constant(Variant(value));
      }
      case fxNULL:
        Next();
        return Constant(Null());
      case lcString: {
        // The text is copied out before Next, which overwrites lexem_.
        AnsiString text = ReduceDoubledApostrophes(lexem_);
        Next();
        return Constant(Variant(std::move(text)));
      }
      case lcNumber: {
        Variant value = NumberValue(lexem_);
        Next();
        return Constant(std::move(value));
      }
      case lcIdent: {
        AnsiString name = lexem_;
        for (Next(); code_ == lcSymbol && lexem_ == ".";) {
          Next();
          if (code_ != lcIdent) break;  // a "." without a name after it ends the path
          name += "." + lexem_;
          Next();
        }
        return FieldNode(name);
      }
      default:
        IllegalExpression();
    }
  }

  static Variant NumberValue(const AnsiString& text) {
    Int64 whole = 0;
    const char* end = text.data() + text.size();
    // Whole numbers stay exact as Int64. "1.5" stops the conversion at the point and a number too
    // large for Int64 reports an error; both then go through the floating-point conversion.
    auto [stop, error] = std::from_chars(text.data(), end, whole);
    if (error == std::errc() && stop == end) return Variant(whole);
    double value = 0;
    if (!TryStrToFloat(text, value)) IllegalExpression();
    return Variant(value);
  }

  // Everything up to "]" (or the end), blanks included and no keywords recognised.
  AnsiString BracketedName() {
    AnsiString name;
    // Switched before the first Next, so a blank right behind "[" already counts as part of the
    // name. The lexemes are joined as they come: "[Unit Price]" gives "Unit", " " and "Price".
    parser_.SetSkipBlanks(false);
    parser_.SetKeywordsOff(true);
    for (Next(); code_ != fxRightBracket && code_ != lcEnd; Next()) name += lexem_;
    // Restored before the lexeme after "]" is read, since blanks and keywords have their usual
    // meaning again from there.
    parser_.SetSkipBlanks(true);
    parser_.SetKeywordsOff(false);
    Next();
    return name;
  }

  TExpressionNode* FieldNode(const AnsiString& name) {
    TFieldDesc* field = owner_.data_.FindField(name);
    if (!field) throw Exception("Field " + name + " not found");
    TExpressionNode* node = NewNode(ntField);
    // The node refers to the store's field descriptor without owning it, so the expression can be
    // evaluated only as long as that field exists.
    node->FieldDesc = field;
    return node;
  }

  class NestingGuard {
   public:
    explicit NestingGuard(int& depth) : depth_(depth) {
      // With a limit of 256, the 256th open level is accepted and the next one refused.
      if (++depth_ > kMaxNesting) IllegalExpression();
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    int& depth_;
  };

  TFilterExpression& owner_;
  TBoolParser parser_;
  Integer code_ = lcEnd;
  AnsiString lexem_;
  int depth_ = 0;
};

TFilterExpression::TFilterExpression(TData& data, const AnsiString& text) : data_(data) {
  root_ = Builder(*this, text).Parse();
}

// ---- Evaluation ----

bool TFilterExpression::Eval(void* recBuf) {
  record_ = recBuf;
  // An evaluation that ended in an exception skips the cleanup in EvalChain and may leave operands
  // behind; they are dropped here.
  chain_.clear();
  return root_ ? EvalNode(root_) : true;
}

bool TFilterExpression::EvalNode(const TExpressionNode* node) {
  switch (node->NodeType) {
    case ntAnd:
    case ntOr:
      return EvalChain(node);
    case ntNot:
      return !EvalNode(node->LeftOperand);
    case ntTrue:
      return true;
    case ntFalse:
      return false;
    case ntEqual:
    case ntMore:
    case ntLess:
    case ntMoreEqual:
    case ntLessEqual:
    case ntNoEqual:
    case ntLike:
    case ntNotLike:
      return EvalComparison(node);
    default:
      Assert(false, kModule, __LINE__, "Field or value node evaluated as a condition");
      return false;
  }
}

// A run of ANDs (or ORs) is a left-leaning tree as deep as it is long; walking it as a list keeps
// the recursion to the nesting of parentheses and NOT, which the parser bounds.
bool TFilterExpression::EvalChain(const TExpressionNode* node) {
  const FilterNodeType type = node->NodeType;
  const bool decisive = type == ntOr;  // the operand value that decides the whole run
  // Nested runs share the vector: each works above its own base and cuts back to it. Elements are
  // reached by index, because a nested run may push more and move the storage.
  const std::size_t base = chain_.size();
  for (; node->NodeType == type; node = node->LeftOperand) chain_.push_back(node->RightOperand);
  chain_.push_back(node);
  bool result = !decisive;
  // For "a AND b AND c" the vector holds c, b, a, so going backwards evaluates in the order of the
  // text and stops at the first operand that decides the run.
  for (std::size_t i = chain_.size(); i-- > base;) {
    if (EvalNode(chain_[i]) == decisive) {
      result = decisive;
      break;
    }
  }
  chain_.resize(base);
  return result;
}

Variant TFilterExpression::OperandValue(const TExpressionNode* operand) {
  Assert(operand != nullptr, kModule, __LINE__, "Comparison without an operand");
  if (operand->NodeType == ntField) return data_.GetFieldAsVariant(operand->FieldDesc->FieldNo(), record_);
  Assert(operand->NodeType == ntValue, kModule, __LINE__, "Comparison operand is not a field or a value");
  return operand->Value;
}

bool TFilterExpression::EvalComparison(const TExpressionNode* node) {
  Variant left = OperandValue(node->LeftOperand);
  Variant right = OperandValue(node->RightOperand);

  auto isDateField = [](const TExpressionNode* operand) {
    return operand->NodeType == ntField && IsDateTimeType(operand->FieldDesc->DataType());
  };
  // Done before the choice between mask and value comparison, so a date field against text is
  // compared as a date and wildcards play no part.
  if (isDateField(node->LeftOperand) && VarIsStr(right)) right = VarFromDateTime(StrToDateTime(VarToStr(right)));
  if (isDateField(node->RightOperand) && VarIsStr(left)) left = VarFromDateTime(StrToDateTime(VarToStr(left)));

  if (data_.FilterCaseInsensitive()) {
    left = UpperCased(left);
    right = UpperCased(right);
  }

  const FilterNodeType type = node->NodeType;
  if (type == ntMore || type == ntLess || type == ntMoreEqual || type == ntLessEqual) {
    // An ordering with Null is false in either direction, so NOT (Price > 5) is true for a record
    // whose Price is Null.
    if (VarIsNull(left) || VarIsNull(right)) return false;
    const TVariantRelationship relation = VarCompareValue(left, right);
    switch (type) {
      case ntMore: return relation == TVariantRelationship::vrGreaterThan;
      case ntLess: return relation == TVariantRelationship::vrLessThan;
      case ntMoreEqual:
        return relation == TVariantRelationship::vrGreaterThan || relation == TVariantRelationship::vrEqual;
      default:
        return relation == TVariantRelationship::vrLessThan || relation == TVariantRelationship::vrEqual;
    }
  }

  // The left value is the text and the right one the mask. For "=" the mask path needs text on the
  // left; for the other three operators text on either side is enough, so the number 12 LIKE '1*'
  // is matched as "12". With the no-partial-compare option on, LIKE is plain equality.
  const bool maskOnRightText = type == ntLike || type == ntNoEqual || type == ntNotLike;
  bool equal;
  if (!data_.FilterNoPartialCompare() && (VarIsStr(left) || (maskOnRightText && VarIsStr(right)))) {
    if (left.VType() == varOleStr || right.VType() == varOleStr)
      equal = MatchesMask(VarToWideStr(left), VarToWideStr(right));
    else
      equal = MatchesMask(VarToStr(left), VarToStr(right));
  } else {
    equal = VarCompareValue(left, right) == TVariantRelationship::vrEqual;
  }
  // The negative operators were evaluated as their positive forms above and are inverted here.
  return (type == ntNoEqual || type == ntNotLike) ? !equal : equal;
}

// ---- Module ----

std::unique_ptr<TRecordFilter> ParseFilterExpression(TData& data, const AnsiString& text) {
  return std::make_unique<TFilterExpression>(data, text);
}

// Sets a plain function pointer, so repeated calls from store constructors change nothing.
void LinkFilterParser() { FilterParserProc = ParseFilterExpression; }

namespace {
// The store parses filters through this module once it is linked in.
[[maybe_unused]] const bool kFilterParserLinked = (LinkFilterParser(), true);
}  // namespace

bool MatchesMask(std::string_view text, std::string_view mask) {
  // Double-byte characters count as one for "_": match them as UTF-16.
  if (HasHighBytes(text) || HasHighBytes(mask)) return MatchesMask(AnsiToWide(text), AnsiToWide(mask));
  return MatchMask(text, mask);
}

bool MatchesMask(std::u16string_view text, std::u16string_view mask) { return MatchMask(text, mask); }

}  // namespace tervane
