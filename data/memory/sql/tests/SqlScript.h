#pragma once
// A generated SQL script for the lexer's tests and benchmark: statements with keywords, quoted
// names, parameters, numbers, strings (doubled quotes, several lines, Hangul), both comment forms
// and a mix of CR LF and LF line ends. The same seed gives the same script.

#include <cstdint>
#include <string>

namespace tervane::test {

class SqlScriptGenerator {
 public:
  explicit SqlScriptGenerator(std::uint32_t seed, bool hangul) : state_(seed), hangul_(hangul) {}

  // A script of at least `bytes` bytes, in code page 949 when Hangul is on (ASCII otherwise).
  std::string Generate(std::size_t bytes) {
    std::string script;
    script.reserve(bytes + 512);
    while (script.size() < bytes) AppendStatement(script);
    return script;
  }

 private:
  std::uint32_t Next(std::uint32_t range) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % range;
  }

  std::string Name() {
    static const char* names[] = {"shop_code", "shop_name", "TB_SHOP", "tb_version", "ver_no", "Amount",
                                  "price#1",   "tax$rate",  "x",       "col_42",     "LoginIP"};
    return names[Next(sizeof names / sizeof *names)];
  }

  std::string Text() {
    static const char* texts[] = {"it''s", "plain text", "a;b,c", "-- not a comment", "/* nor this */", ""};
    static const char* korean[] = {"\xB0\xA1\xB3\xAA\xB4\xD9", "\xC6\xC7\xB8\xC5\xC1\xA1 1\xC8\xA3",
                                   "\xC7\xD1\xB1\xDB ''\xB9\xAE\xC0\xDA''"};
    if (hangul_ && Next(3) == 0) return korean[Next(3)];
    return texts[Next(sizeof texts / sizeof *texts)];
  }

  std::string LineEnd() { return Next(2) ? "\r\n" : "\n"; }

  void AppendStatement(std::string& out) {
    switch (Next(6)) {
      case 0:
        out += "SELECT " + Name() + ", " + Name() + " AS \"" + Name() + "\"" + LineEnd() + "  FROM " + Name() +
               " t" + LineEnd() + " WHERE t." + Name() + " = :" + Name() + " AND " + Name() + " >= " +
               std::to_string(Next(100000)) + "." + std::to_string(Next(100)) + LineEnd() + " ORDER BY 1;" + LineEnd();
        break;
      case 1:
        out += "insert into " + Name() + " (" + Name() + ", " + Name() + ") values ('" + Text() + "', " +
               std::to_string(Next(1000)) + ");" + LineEnd();
        break;
      case 2:
        out += "-- " + Text() + LineEnd();
        break;
      case 3:
        out += "/* block" + LineEnd() + "   comment " + std::to_string(Next(1000)) + " */" + LineEnd();
        break;
      case 4:
        out += "update " + Name() + " set " + Name() + " = '" + Text() + LineEnd() + Text() + "'\twhere (" + Name() +
               " in (select " + Name() + " from " + Name() + "));" + LineEnd();
        break;
      default:
        out += "delete from " + Name() + " where " + Name() + " <> " + std::to_string(Next(50)) + ";" + LineEnd() +
               LineEnd();
        break;
    }
  }

  std::uint32_t state_;
  bool hangul_;
};

}  // namespace tervane::test
