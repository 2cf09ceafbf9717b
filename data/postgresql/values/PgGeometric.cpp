/*
 * Converts PostgreSQL points, lists of points and circles to text and back. Lists and circles hold
 * shared point objects and build their text from the points' own, while coordinates and the radius
 * go through one pair of number helpers with fixed separators. The text setters read into locals
 * first and store only after all numbers are parsed, so a malformed number raises with the old
 * value intact. Assign copies coordinates into the target's own points instead of sharing them,
 * and a source of an unrelated kind leaves the target as it was.
 */
#include "data/postgresql/values/PgGeometric.h"

#include <limits>
#include <string>

#include "platform/classes/List.h"
#include "platform/core/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

// Built once, on first use, and independent of the application's settings: a decimal comma would
// make the coordinates of "(1,5)" indistinguishable from one number.
const TFormatSettings& PointSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings s;
    s.DecimalSeparator = '.';
    s.ThousandSeparator = ',';
    return s;
  }();
  return settings;
}

AnsiString NumberText(double value) { return FloatToStr(value, PointSettings()); }

// Only `text` is folded to capitals, so `word` must be passed in capitals.
bool SameWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

// A coordinate: the platform's float text with '.', or the words the server writes for the values
// a float can hold beyond numbers.
double NumberValue(std::string_view text) {
  std::string_view trimmed = TrimmedView(text);
  double value = 0;
  if (TryStrToFloat(trimmed, value, PointSettings())) return value;
  bool negative = !trimmed.empty() && trimmed[0] == '-';
  // One sign is dropped for the infinity words only: "-Infinity" is compared as "Infinity" and
  // `negative` brings the sign back. NAN is compared with the sign still on, so "-NaN" falls
  // through to the error.
  std::string_view word = !trimmed.empty() && (trimmed[0] == '-' || trimmed[0] == '+') ? trimmed.substr(1) : trimmed;
  if (SameWord(word, "INFINITY") || SameWord(word, "INF"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (SameWord(trimmed, "NAN")) return std::numeric_limits<double>::quiet_NaN();
  return StrToFloat(trimmed, PointSettings());  // raises the platform's error
}

[[noreturn]] void RaiseInvalidGeometric() { throw EConvertError("Invalid geometric string"); }

}  // namespace

// TPgPoint

AnsiString TPgPoint::GetAsString() const {
  AnsiString text(1, '(');
  text += NumberText(x_);
  text += ',';
  text += NumberText(y_);
  text += ')';
  return text;
}

void TPgPoint::SetAsString(std::string_view text) {
  std::string_view body = TrimmedView(text);
  if (!body.empty() && body.front() == '(') {
    // The size check rejects a lone "(", whose single character would otherwise count as both
    // brackets and make the length below wrap around.
    if (body.size() < 2 || body.back() != ')') throw EConvertError("Invalid POINT string");
    body = body.substr(1, body.size() - 2);
  }
  std::size_t comma = body.find(',');
  if (comma == std::string_view::npos) throw EConvertError("Invalid POINT string");
  double x = NumberValue(body.substr(0, comma));
  double y = NumberValue(body.substr(comma + 1));
  x_ = x;
  y_ = y;
}

void TPgPoint::Assign(const TPgGeometric& source) {
  if (auto point = dynamic_cast<const TPgPoint*>(&source)) {
    x_ = point->x_;
    y_ = point->y_;
  }
}

// TPgPointsArray

TPgPoint* TPgPointsArray::GetPoint(Integer index) const {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  return points_[static_cast<std::size_t>(index)].Get();
}

void TPgPointsArray::SetCount(Integer count) {
  if (count < 0 || count > MaxPointCount) RaiseInvalidGeometric();
  auto size = static_cast<std::size_t>(count);
  if (size < points_.size()) {
    points_.resize(size);
    return;
  }
  // Growing adds a new object for each slot, since the other methods dereference the entries
  // without a null check. Points already there are kept.
  points_.reserve(size);
  while (points_.size() < size) points_.push_back(MakeSharedObject<TPgPoint>());
}

AnsiString TPgPointsArray::GetAsString() const {
  bool closed = GetIsClosed();
  std::string text(1, closed ? '(' : '[');
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (i != 0) text += ',';
    text += points_[i]->GetAsString();
  }
  text += closed ? ')' : ']';
  return text;
}

void TPgPointsArray::SetAsString(std::string_view text) {
  std::string_view body = TrimmedView(text);
  bool closed = true;
  if (!body.empty() && body.front() == '[') {
    if (body.size() < 2 || body.back() != ']') RaiseInvalidGeometric();
    body = body.substr(1, body.size() - 2);
    closed = false;
  }
  std::size_t commas = 0;
  for (char c : body) commas += c == ',' ? 1 : 0;
  // n points hold 2n - 1 commas, one inside each and one between neighbours: "(1,2),(3,4)" has 3,
  // which gives 2 points. Empty text gives 0. The limit is checked before the narrowing cast and
  // before anything is changed.
  if ((commas + 1) / 2 > static_cast<std::size_t>(MaxPointCount)) RaiseInvalidGeometric();
  auto count = static_cast<Integer>((commas + 1) / 2);

  // Coordinates in order, X then Y of each point; the value changes only once all are read.
  std::vector<double> coordinates;
  std::size_t numberStart = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '(') {
      numberStart = i + 1;
    } else if (c == ',' || c == ')') {
      std::string_view number = body.substr(numberStart, i - numberStart);
      // The comma after a ")" leaves an empty piece, which is skipped; otherwise it would be
      // parsed as a coordinate.
      if (!number.empty() && coordinates.size() < static_cast<std::size_t>(count) * 2)
        coordinates.push_back(NumberValue(number));
      numberStart = i + 1;
    }
  }
  SetIsClosed(closed);
  SetCount(count);
  // A point the text gives no number for is (0,0), not what the previous value left there: the
  // text alone decides the value.
  for (Integer i = 0; i < count; ++i) {
    auto at = static_cast<std::size_t>(i) * 2;
    points_[static_cast<std::size_t>(i)]->SetX(at < coordinates.size() ? coordinates[at] : 0);
    points_[static_cast<std::size_t>(i)]->SetY(at + 1 < coordinates.size() ? coordinates[at + 1] : 0);
  }
}

void TPgPointsArray::Assign(const TPgGeometric& source) {
  auto array = dynamic_cast<const TPgPointsArray*>(&source);
  // Assigning an array to itself needs no work.
  if (!array || array == this) return;
  SetCount(array->GetCount());
  for (Integer i = 0; i < array->GetCount(); ++i) GetPoint(i)->Assign(*array->GetPoint(i));
  // A copy of a closed path is closed; classes without the flag ignore it.
  SetIsClosed(array->GetIsClosed());
}

// TPgCircle

TPgCircle::TPgCircle() : center_(MakeSharedObject<TPgPoint>()) {}

AnsiString TPgCircle::GetAsString() const {
  AnsiString text(1, '<');
  text += center_->GetAsString();
  text += ',';
  text += NumberText(radius_);
  text += '>';
  return text;
}

void TPgCircle::SetAsString(std::string_view text) {
  double x = center_->X(), y = center_->Y(), radius = radius_;
  // In "<(1,2),3>" the first comma ends x = 1, and ")" ends y = 2 and clears `open`, so the next
  // comma stores nothing and only starts the radius. ">" then finds `haveY` set and reads 3 as the
  // radius. Parts the text lacks keep their present values.
  bool open = false, haveY = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '(' || c == '<') {
      open = true;
      start = i + 1;
    } else if (c == ',') {
      if (open) x = NumberValue(text.substr(start, i - start));
      open = true;
      start = i + 1;
    } else if (c == ')' || c == '>') {
      if (open) {
        double value = NumberValue(text.substr(start, i - start));
        (haveY ? radius : y) = value;
        haveY = true;
      }
      open = false;
    }
  }
  center_->SetX(x);
  center_->SetY(y);
  radius_ = radius;
}

void TPgCircle::Assign(const TPgGeometric& source) {
  if (auto circle = dynamic_cast<const TPgCircle*>(&source)) {
    center_->Assign(*circle->center_.Get());
    radius_ = circle->radius_;
  }
}

}  // namespace tervane
