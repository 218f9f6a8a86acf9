// Search patterns with the DOS rules that Windows keeps for '*', '?' and '.':
// - '*' matches any run of characters; followed by '.', it stops before the name's last
//   period, so "*.txt" wants ".txt" as the extension;
// - '?' matches one character other than a period, or nothing at a period or at the end
//   of the name, so "abc?" matches "abc" and "file.?" matches "file";
// - '.' before '*', '?' or at the end of the pattern matches a period or the end of the
//   name, so "*.*" matches every name and "*." the names without a period.
#include <vector>

#include "file_system.h"

namespace w32layer::files {
namespace {

enum class Kind { Literal, Star, StarToLastDot, OneOrNone, DotOrEnd };
struct Token {
  Kind kind;
  char16_t unit;  // folded, for literals
};

std::vector<Token> Compile(std::u16string_view pattern) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    const char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
    if (c == u'?')
      tokens.push_back({Kind::OneOrNone, 0});
    else if (c == u'*')
      tokens.push_back({next == u'.' ? Kind::StarToLastDot : Kind::Star, 0});
    else if (c == u'.' && (next == u'*' || next == u'?' || next == 0))
      tokens.push_back({Kind::DotOrEnd, 0});
    else
      tokens.push_back({Kind::Literal, FoldCase(c)});
  }
  return tokens;
}

}  // namespace

bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
  const std::vector<Token> tokens = Compile(pattern);
  const std::size_t n = name.size();
  const std::size_t last_dot = name.rfind(u'.');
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
        case Kind::StarToLastDot: {
          const std::size_t limit = last_dot != std::u16string_view::npos && last_dot >= j ? last_dot : n;
          match = next[j] || (j < limit && row[j + 1]);
          break;
        }
        case Kind::OneOrNone:
          // At a period or the end it matches nothing, and so does every '?' behind it.
          match = j == n || name[j] == u'.' ? next[j] : next[j + 1];
          break;
        case Kind::DotOrEnd:
          match = (j < n && name[j] == u'.' && next[j + 1]) || (j == n && next[j]);
          break;
      }
      row[j] = match;
    }
    std::swap(next, row);
  }
  return next[0];
}

}  // namespace w32layer::files
