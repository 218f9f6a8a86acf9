// Search patterns as Windows matches them. FindFirstFileW hands the file system a DOS form
// of the caller's pattern (its trailing periods and spaces already gone with the path's
// normalisation), as Microsoft's own description of that translation gives it: "*" and
// "*.*" become "*"; "?" becomes DOS_QM ('>'); a '.' before '?' or '*' becomes DOS_DOT
// ('"'); a final "*." (left only in a "\\?\" path) becomes DOS_STAR ('<'). A caller may
// write the DOS wildcards itself. They match as FsRtlIsNameInExpression documents them:
// - '*' any run of characters, '?' exactly one;
// - '<' any run of characters that does not pass the name's last period;
// - '>' one character, or nothing at a period or at the end of the name;
// - '"' a period, or nothing at the end of the name.
// The dot entries "." and ".." have no extension: for '<' and '>' their periods are
// ordinary characters. Observed on Windows, both are listed whenever a pattern matches
// "." that way ("*", "?", "??.", "?.??." and the like). Wine matches '?' as exactly one
// character and knows no DOS wildcards: there the layer follows Windows. 8.3 short names, which the layer does not have, are not matched.
#include <vector>

#include "file_system.h"

namespace w32layer::files {
namespace {

enum class Kind { Literal, Star, One, DosStar, DosQm, DosDot };
struct Token {
  Kind kind;
  char16_t unit;  // folded, for literals
};

std::vector<Token> Compile(std::u16string_view expression) {
  std::vector<Token> tokens;
  for (char16_t c : expression) {
    switch (c) {
      case u'*': tokens.push_back({Kind::Star, 0}); break;
      case u'?': tokens.push_back({Kind::One, 0}); break;
      case u'<': tokens.push_back({Kind::DosStar, 0}); break;
      case u'>': tokens.push_back({Kind::DosQm, 0}); break;
      case u'"': tokens.push_back({Kind::DosDot, 0}); break;
      default: tokens.push_back({Kind::Literal, FoldCase(c)}); break;
    }
  }
  return tokens;
}

bool OnlyPeriods(std::u16string_view name) { return name.find_first_not_of(u'.') == std::u16string_view::npos; }

}  // namespace

bool IsWildcard(char16_t unit) { return std::u16string_view(u"*?<>\"").find(unit) != std::u16string_view::npos; }

std::u16string DosExpression(std::u16string_view pattern) {
  if (pattern == u"*" || pattern == u"*.*") return u"*";
  std::u16string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    const char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
    if (c == u'?')
      out += u'>';
    else if (c == u'.' && next == 0 && i > 0 && pattern[i - 1] == u'*')
      out.back() = u'<';
    else if (c == u'.' && (next == u'?' || next == u'*'))
      out += u'"';
    else
      out += c;
  }
  return out;
}

bool MatchesExpression(std::u16string_view expression, std::u16string_view name) {
  const std::vector<Token> tokens = Compile(expression);
  const std::size_t n = name.size();
  const bool dot_entry = OnlyPeriods(name);
  const std::size_t last_period = dot_entry ? std::u16string_view::npos : name.rfind(u'.');
  const auto period = [&](std::size_t j) { return !dot_entry && name[j] == u'.'; };
  // row[j]: the tokens from the current one on match name[j..]. Filled from the last token
  // backwards; `next` is the row of the token after the current one.
  std::vector<char> next(n + 1, 0), row(n + 1, 0);
  next[n] = 1;
  for (std::size_t t = tokens.size(); t-- > 0;) {
    const Token& token = tokens[t];
    for (std::size_t j = n + 1; j-- > 0;) {
      bool match = false;
      switch (token.kind) {
        case Kind::Literal:
          match = j < n && FoldCase(name[j]) == token.unit && next[j + 1];
          break;
        case Kind::Star:
          match = next[j] || (j < n && row[j + 1]);
          break;
        case Kind::One:
          match = j < n && next[j + 1];
          break;
        case Kind::DosStar:
          match = next[j] || (j < n && j != last_period && row[j + 1]);
          break;
        case Kind::DosQm:
          match = j == n || period(j) ? next[j] : next[j + 1];
          break;
        case Kind::DosDot:
          match = j == n ? next[j] : name[j] == u'.' && next[j + 1];
          break;
      }
      row[j] = match;
    }
    std::swap(next, row);
  }
  return next[0];
}

bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
  return MatchesExpression(DosExpression(pattern), name);
}

}  // namespace w32layer::files
