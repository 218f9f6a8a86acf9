// Names and paths as Windows reads their text, on both builds: the comparison without
// case beside the system's own, the long form's root, and the names the Win32 rules read
// otherwise.
#include "path_text.h"

#include <gtest/gtest.h>

#include "fixtures/wide.h"

namespace {

WideString Units(const std::u16string& text) { return WideString(text.begin(), text.end()); }

int SignOf(int value) { return (value > 0) - (value < 0); }

}  // namespace

TEST(PathText, ComparesAsTheOrdinalRuleWithoutCase) {
  struct Case {
    std::u16string a, b;
    int sign;
  };
  const Case cases[] = {
      {u"ProgramFiles", u"PROGRAMFILES", 0},
      {u"a", u"B", -1},
      {u"_", u"a", 1},  // by the upper case: 'A' comes before '_'
      {u"ab", u"abc", -1},
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"\u00C4PFEL", u"\u00E4pfel", 0},
      {u"\u0394", u"\u03B4", 0},
      {u"\u00FF", u"\u0178", 0},
      {u"\u00E9", u"\u00C8", 1},  // by the upper case: E with acute after E with grave
      {u"\u00E9a", u"\u00C9B", -1},
      {u"x\u00E9y", u"X\u00C9Y", 0},
      // No unit beyond ASCII folds into it.
      {u"\u0131", u"I", 1},
      {u"\u017F", u"S", 1},
      {u"\u00DF", u"SS", 1},
      {u"\uFFFF", u"\uFFFF", 0},
  };
  for (const Case& c : cases) {
    const WideString a = Units(c.a), b = Units(c.b);
    SCOPED_TRACE(Show(a) + " vs " + Show(b));
    const int sign = SignOf(CompareIgnoringCase(a, b));
    EXPECT_EQ(sign, c.sign);
    EXPECT_EQ(-SignOf(CompareIgnoringCase(b, a)), c.sign);
    EXPECT_EQ(SameIgnoringCase(a, b), c.sign == 0);
    // The system's own answer, where it makes one.
    const int system = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
    EXPECT_EQ(system - CSTR_EQUAL, c.sign);
  }
}

TEST(PathText, BeginsWithoutCase) {
  EXPECT_TRUE(StartsIgnoringCase(Widen("Software\\Classes"), Widen("SOFTWARE")));
  EXPECT_TRUE(StartsIgnoringCase(Widen("ControlSet001"), Widen("controlset")));
  EXPECT_TRUE(StartsIgnoringCase(Units(u"\u00C4b"), Units(u"\u00E4")));
  EXPECT_TRUE(StartsIgnoringCase(Widen("any"), Widen("")));
  EXPECT_FALSE(StartsIgnoringCase(Widen("Soft"), Widen("Software")));
  EXPECT_FALSE(StartsIgnoringCase(Widen("Xsoftware"), Widen("software")));
}

TEST(PathText, LongFormRoots) {
  using Kind = LongFormKind;
  struct Case {
    const char* path;
    Kind kind;
    std::size_t length, share;
    const char* ordinary;
  };
  const Case cases[] = {
      {"\\\\?\\C:\\dir", Kind::Drive, 6, 0, "C:\\dir"},
      {"\\\\?\\c:", Kind::Drive, 6, 0, "c:"},
      {"\\\\?\\UNC\\server\\share\\dir", Kind::Share, 20, 15, "\\\\server\\share\\dir"},
      {"\\\\?\\unc\\server\\share", Kind::Share, 20, 15, "\\\\server\\share"},  // UNC in any case
      {"\\\\?\\UnC\\s\\sh\\", Kind::Share, 12, 10, "\\\\s\\sh\\"},
      // Shares with no name: the reader of the root decides.
      {"\\\\?\\UNC\\server", Kind::Share, 14, 14, "\\\\server"},
      {"\\\\?\\UNC\\\\share", Kind::Share, 14, 9, "\\\\\\share"},
      {"\\\\?\\UNC", Kind::Share, 7, 7, "\\"},
      {"\\\\?\\C:x", Kind::Other, 4, 0, "\\\\?\\C:x"},
      {"\\\\?\\UNCX\\a", Kind::Other, 4, 0, "\\\\?\\UNCX\\a"},
      {"\\\\?\\Volume{0}\\dir", Kind::Other, 4, 0, "\\\\?\\Volume{0}\\dir"},
      {"\\\\?\\", Kind::Other, 4, 0, "\\\\?\\"},
      {"C:\\dir", Kind::None, 0, 0, "C:\\dir"},
      {"\\\\server\\share", Kind::None, 0, 0, "\\\\server\\share"},
      {"\\\\.\\C:\\dir", Kind::None, 0, 0, "\\\\.\\C:\\dir"},
      {"//?/C:/dir", Kind::None, 0, 0, "//?/C:/dir"},
      {"\\\\?", Kind::None, 0, 0, "\\\\?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const WideString path = Widen(c.path);
    const LongFormRoot root = ParseLongForm(path);
    EXPECT_EQ(root.kind, c.kind);
    EXPECT_EQ(root.length, c.length);
    EXPECT_EQ(root.share, c.share);
    EXPECT_EQ(IsLongForm(path), c.kind != Kind::None);
    EXPECT_EQ(Show(OrdinaryForm(path)), c.ordinary);
  }
}

TEST(PathText, NamesTheWin32RulesReadOtherwise) {
  struct Case {
    const char* name;
    bool altered, device;
  };
  const Case cases[] = {
      {".", true, false},
      {"..", true, false},
      {"...", true, false},
      {"a.", true, false},
      {"a ", true, false},
      {"", false, false},
      {"a.b", false, false},
      {".config", false, false},
      {" a", false, false},
      {"CON", false, true},
      {"con", false, true},
      {"Nul.txt", false, true},
      {"aux.tar.gz", false, true},
      {"PRN.", true, true},
      {"NUL  ", true, true},
      {"COM1", false, true},
      {"lpt9", false, true},
      {"COM1 .log", false, true},
      {"COM0", false, false},
      {"COM10", false, false},
      {"LPT", false, false},
      {"CONIN$", false, false},
      {"NULL", false, false},
      {"xnul", false, false},
      {" nul", false, false},
      {"COM\xB9", false, false},  // superscript one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsAlteredName(Widen(c.name)), c.altered);
    EXPECT_EQ(IsReservedDeviceName(Widen(c.name)), c.device);
  }
}
