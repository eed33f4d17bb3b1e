// String utilities and word lists.
#include "vyk.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

/// The fields of a word list of count entries.
Words words_of(int count, char **list)
{
    Words w;
    for (int i = 0; i < count; i++) w.emplace_back(list[i]);
    return w;
}

/// Printable form of a text with control and high bytes, for traces.
std::string show(const char *s)
{
    if (!s) return "(null)";
    std::string out;
    for (const char *p = s; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Bytes below 32 or above 126 become \xHH escapes, so traces of cases holding control or
        // high bytes stay on one readable line.
        if (c < 32 || c > 126) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// In-place editing
// ---------------------------------------------------------------------------------------------

TEST(StringUtil, InPlaceEditing)
{
    // shift_string with a negative count drops that many leading bytes, and with a positive count
    // that many trailing ones. Any count at least the length, INT_MIN and INT_MAX included,
    // empties the text. clean_line turns tabs and bytes above 127 into spaces, removes carriage
    // returns and newlines, and keeps byte 0x7F.
    struct Case {
        const char *name;
        std::function<int(char *)> op;
        const char *in;
        const char *out;
        int result;
    };
    // trim_string drops trailing spaces only, keeping a tab, and trim_cr_string drops trailing
    // carriage returns only. strip_spaces folds each run of spaces to one, leading runs included.
    // strip_escape drops each backslash and keeps the next byte literally, so "\n" becomes "n" and
    // a final lone backslash vanishes. up_string and low_string change ASCII letters only and
    // return 0 for an empty text.
    const std::vector<Case> cases = {
        {"fill_string", [](char *s) { return fill_string(s, ',', ' '); }, "a,b,,c", "a b  c", 0},
        {"strip_string", [](char *s) { return strip_string(s, ','); }, ",a,b,,c,", "abc", 0},
        {"wsstrip_string", [](char *s) { return wsstrip_string(s); }, "a\r\nb \n", "ab ", 1},
        {"wstrim_string", [](char *s) { return wstrim_string(s); }, "line one  \r\n", "line one", 1},
        {"wstrim_string inner", [](char *s) { return wstrim_string(s); }, "a \rb \n ", "a b", 1},
        {"trim_string", [](char *s) { return trim_string(s); }, " ab c  ", " ab c", 0},
        {"trim_string blanks", [](char *s) { return trim_string(s); }, "   ", "", 0},
        {"trim_string tab kept", [](char *s) { return trim_string(s); }, "ab\t ", "ab\t", 0},
        {"trim_cr_string", [](char *s) { return trim_cr_string(s); }, "a\rb\r\r", "a\rb", 0},
        {"strip_spaces", [](char *s) { return strip_spaces(s); }, "   a   b c  ", " a b c", 0},
        {"strip_spaces plain", [](char *s) { return strip_spaces(s); }, "a b", "a b", 0},
        {"strip_escape", [](char *s) { return strip_escape(s); }, "a\\,b\\\\c\\n", "a,b\\cn", 0},
        {"strip_escape at end", [](char *s) { return strip_escape(s); }, "ab\\", "ab", 0},
        {"shift_string -2", [](char *s) { return shift_string(s, -2); }, "abcdef", "cdef", 0},
        {"shift_string 2", [](char *s) { return shift_string(s, 2); }, "abcdef", "abcd", 0},
        {"shift_string 0", [](char *s) { return shift_string(s, 0); }, "abcdef", "abcdef", 0},
        {"shift_string 6", [](char *s) { return shift_string(s, 6); }, "abcdef", "", 0},
        {"shift_string -9", [](char *s) { return shift_string(s, -9); }, "abcdef", "", 0},
        {"shift_string INT_MIN", [](char *s) { return shift_string(s, INT_MIN); }, "abcdef", "", 0},
        {"shift_string INT_MAX", [](char *s) { return shift_string(s, INT_MAX); }, "abcdef", "", 0},
        {"up_string", [](char *s) { return up_string(s); }, "aBz1-\xE4", "ABZ1-\xE4", 1},
        {"up_string empty", [](char *s) { return up_string(s); }, "", "", 0},
        {"low_string", [](char *s) { return low_string(s); }, "AbZ1-\xC4", "abz1-\xC4", 1},
        {"low_string empty", [](char *s) { return low_string(s); }, "", "", 0},
        {"clean_line", [](char *s) { return clean_line(s); }, "a\tb\x80" "c\x7F" "d\r\n", "a b c\x7F" "d", 1},
        {"clean_line control only", [](char *s) { return clean_line(s); }, "\n\r", "", 1},
        {"clean_line high byte at end", [](char *s) { return clean_line(s); }, "ab\xFF", "ab ", 1},
        {"clean_line empty", [](char *s) { return clean_line(s); }, "", "", 0},
    };
    // wsstrip_string removes every carriage return and newline but keeps spaces. wstrim_string
    // also drops trailing spaces, so "a \rb \n " becomes "a b".
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of \"" + show(c.in) + "\"");
        // The functions edit in place, so each case works on a writable copy that includes the
        // terminator; the literals themselves cannot be modified.
        std::vector<char> buf(c.in, c.in + strlen(c.in) + 1);
        EXPECT_EQ(c.op(buf.data()), c.result);
        // Compared through show() so a failure prints control and high bytes as hex escapes
        // instead of raw bytes.
        EXPECT_EQ(show(buf.data()), show(c.out));
    }
}

// A null text is accepted by every editing function here and reported as 0, the same result an
// empty text gives up_string, low_string and clean_line.
TEST(StringUtil, InPlaceEditingAcceptsNull)
{
    EXPECT_EQ(fill_string(nullptr, 'a', 'b'), 0);
    EXPECT_EQ(strip_string(nullptr, 'a'), 0);
    EXPECT_EQ(trim_string(nullptr), 0);
    EXPECT_EQ(strip_spaces(nullptr), 0);
    EXPECT_EQ(strip_escape(nullptr), 0);
    EXPECT_EQ(shift_string(nullptr, 3), 0);
    EXPECT_EQ(up_string(nullptr), 0);
    EXPECT_EQ(low_string(nullptr), 0);
    EXPECT_EQ(clean_line(nullptr), 0);
}

// ---------------------------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------------------------

TEST(StringUtil, CharacterClassTests)
{
    struct Case {
        const char *name;
        int (*op)(const char *);
        const char *text;
        int expected;
    };
    // In these cases string_is_float accepts "1.5" and "1E5" but not "1e5" or "125". string_is_num
    // allows one leading minus, so a lone "-" passes while "+12" and "12 " fail. string_is_blank
    // counts control bytes and bytes above 127 as blank and treats empty and null texts as blank;
    // the other tests reject them.
    const std::vector<Case> cases = {
        {"string_is_float", string_is_float, "1.5", 1},
        {"string_is_float", string_is_float, "1E5", 1},
        {"string_is_float", string_is_float, "1e5", 0},
        {"string_is_float", string_is_float, "125", 0},
        {"string_is_float", string_is_float, "", 0},
        {"string_is_float", string_is_float, nullptr, 0},
        {"string_is_alpha", string_is_alpha, "abcXYZ", 1},
        {"string_is_alpha", string_is_alpha, "ab1", 0},
        {"string_is_alpha", string_is_alpha, "a b", 0},
        {"string_is_alpha", string_is_alpha, "\xE4", 0},
        {"string_is_alpha", string_is_alpha, "", 0},
        {"string_is_alpha", string_is_alpha, nullptr, 0},
        {"string_is_num", string_is_num, "0123", 1},
        {"string_is_num", string_is_num, "-12", 1},
        {"string_is_num", string_is_num, "-", 1},
        {"string_is_num", string_is_num, "+12", 0},
        {"string_is_num", string_is_num, "12 ", 0},
        {"string_is_num", string_is_num, "1.2", 0},
        {"string_is_num", string_is_num, "1-2", 0},
        {"string_is_num", string_is_num, "", 0},
        {"string_is_num", string_is_num, nullptr, 0},
        {"string_is_blank", string_is_blank, " \t\x01", 1},
        {"string_is_blank", string_is_blank, " \xA0\xFF", 1},
        {"string_is_blank", string_is_blank, "  a", 0},
        {"string_is_blank", string_is_blank, "", 1},
        {"string_is_blank", string_is_blank, nullptr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of \"" + show(c.text) + "\"");
        EXPECT_EQ(c.op(c.text), c.expected);
    }

    struct LenCase {
        const char *text;
        int n;
        int expected;
    };
    // string_is_num_len checks the first n characters only: "12ab" passes with n 2 and fails with
    // n 3 at the 'a'. A text shorter than n, such as "1" with n 3, fails, as do empty and null
    // texts.
    const std::vector<LenCase> len_cases = {
        {"12ab", 2, 1}, {"12ab", 3, 0}, {"1", 3, 0}, {"123", 3, 1}, {"", 2, 0}, {nullptr, 2, 0},
    };
    for (const LenCase &c : len_cases) {
        SCOPED_TRACE(std::string("string_is_num_len of \"") + show(c.text) + "\", " + std::to_string(c.n));
        EXPECT_EQ(string_is_num_len(c.text, c.n), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Allocation and word lists
// ---------------------------------------------------------------------------------------------

TEST(StringUtil, CreateStringAndStrcat)
{
    // create_string returns a heap copy released with free; null input gives nullptr.
    char *s = create_string("abc");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "abc");
    free(s);
    EXPECT_EQ(create_string(nullptr), nullptr);

    // create_strcat returns the old text, delimiter and new text joined in one heap string; a null
    // new text gives nullptr.
    s = create_strcat("a,b", ",", "c");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "a,b,c");
    free(s);
    s = create_strcat("", "", "");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
    free(s);
    EXPECT_EQ(create_strcat("a", ",", nullptr), nullptr);
    // A missing old text or delimiter counts as empty.
    s = create_strcat(nullptr, nullptr, "c");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "c");
    free(s);
}

TEST(StringUtil, ParseStringCases)
{
    struct Case {
        const char *text;
        char delim;
        int rc;
        Words fields;
    };
    // parse_string keeps empty fields inside the text but drops trailing ones, leaving at least
    // one field: "a,,b," gives three fields and ",,," one empty field. Quotes and backslashes are
    // ordinary bytes, and a '\0' delimiter leaves the text whole. An empty or null text fails with
    // -1.
    const std::vector<Case> cases = {
        {"a,,b,", ',', 0, {"a", "", "b"}},
        {",a", ',', 0, {"", "a"}},
        {",,,", ',', 0, {""}},
        {",", ',', 0, {""}},
        {"abc", ',', 0, {"abc"}},
        {" a , b ,, c,,,", ',', 0, {" a ", " b ", "", " c"}},
        {"\"a,b\",c\\,d", ',', 0, {"\"a", "b\"", "c\\", "d"}},
        {"one two  three", ' ', 0, {"one", "two", "", "three"}},
        {"line1\nline2\n", '\n', 0, {"line1", "line2"}},
        {"a,b", '\0', 0, {"a,b"}},
        {"", ',', -1, {}},
        {nullptr, ',', -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("parse_string of \"") + show(c.text) + "\" at '" + show(std::string(1, c.delim).c_str()) + "'");
        // The count starts at 99 so the failing cases show that parse_string sets it to 0 rather
        // than leaving it.
        int count = 99;
        char **list = reinterpret_cast<char **>(&count);  // must be reset
        EXPECT_EQ(parse_string(c.text, c.delim, &count, &list), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(count, static_cast<int>(c.fields.size()));
        EXPECT_EQ(words_of(count, list), c.fields);
        EXPECT_EQ(free_parsed_array(count, list), 0);
    }
}

// The fields lie at the offsets where they start in "ab,cd,,e" (0, 3, 6 and 7), so they are cut
// out of one copy of the text, separate from the caller's array.
TEST(StringUtil, ParseStringEntriesPointIntoOneCopy)
{
    const char text[] = "ab,cd,,e";
    int count = 0;
    char **list = nullptr;
    ASSERT_EQ(parse_string(text, ',', &count, &list), 0);
    ASSERT_EQ(count, 4);
    EXPECT_NE(list[0], text);
    EXPECT_EQ(list[1], list[0] + 3);
    EXPECT_EQ(list[2], list[0] + 6);
    EXPECT_EQ(list[3], list[0] + 7);
    EXPECT_STREQ(text, "ab,cd,,e");  // the caller's text is untouched
    // The fields may be changed in place; releasing frees the copy and the array only.
    list[1][0] = 'X';
    EXPECT_STREQ(list[1], "Xd");
    EXPECT_EQ(free_parsed_array(count, list), 0);
}

TEST(StringUtil, ParseCommandCases)
{
    struct Case {
        const char *text;
        int rc;
        Words words;
    };
    // parse_command splits at spaces only, folding runs of them. After the first word, a
    // double-quoted phrase is one word with its inner spaces kept; an unclosed one runs to the
    // end, losing trailing spaces. A closing quote ends the word, so "b"c gives "b" and "c". A
    // quote in the first word, or inside a word, is an ordinary byte. An all-blank text gives one
    // empty word; an empty or null text fails with -1.
    const std::vector<Case> cases = {
        {"  one   two  ", 0, {"one", "two"}},
        {"say \"hello world\"", 0, {"say", "hello world"}},
        {"say \"hello  world\" again", 0, {"say", "hello  world", "again"}},
        {"   ", 0, {""}},
        {"single", 0, {"single"}},
        {"\"a b\" c", 0, {"\"a", "b\"", "c"}},            // the first word is taken as it stands
        {"cmd \"unclosed phrase  ", 0, {"cmd", "unclosed phrase"}},
        {"a \"b\"c d", 0, {"a", "b", "c", "d"}},          // a character after a closing quote
        {"a \"b\"\"c d\" e", 0, {"a", "b", "c d", "e"}},  // a quote right after a closing quote
        {"a \"\" b", 0, {"a", "", "b"}},
        {"a \"", 0, {"a", ""}},
        {"x mid\"quote y\"", 0, {"x", "mid\"quote", "y\""}},
        {"a\tb  c", 0, {"a\tb", "c"}},                   // only the space separates
        {"", -1, {}},
        {nullptr, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("parse_command of \"") + show(c.text) + "\"");
        int count = 99;
        char **list = nullptr;
        EXPECT_EQ(parse_command(c.text, &count, &list), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(count, static_cast<int>(c.words.size()));
        EXPECT_EQ(words_of(count, list), c.words);
        // The word array ends with a null entry after the last word, as an argv array does.
        EXPECT_EQ(list[count], nullptr);
        EXPECT_EQ(free_parsed_array(count, list), 0);
    }
}

TEST(StringUtil, ParseCommandEntriesPointIntoOneCopy)
{
    int count = 0;
    char **list = nullptr;
    ASSERT_EQ(parse_command("  ab  \"c d\" e", &count, &list), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(list[0], "ab");
    // In the source text the words start at offsets 2, 7 and 12. The entries keep those distances
    // from the first word (5 and 10), so they point into one copy of the whole text.
    EXPECT_EQ(list[1], list[0] + 5);  // just after the opening quote
    EXPECT_EQ(list[2], list[0] + 10);
    EXPECT_EQ(list[3], nullptr);
    free_parsed_array(count, list);
}

// parse_command_line puts the command first, then the text's words as parse_command splits them.
// Since the text no longer holds the first word, a leading quoted phrase is joined ("x y"). An
// empty, blank or null command is left out. The call fails with -1 when both are empty or the text
// is null.
TEST(StringUtil, ParseCommandLineCases)
{
    struct Case {
        const char *command;
        const char *text;
        int rc;
        Words words;
    };
    const std::vector<Case> cases = {
        {"ls", "  -l   file ", 0, {"ls", "-l", "file"}},
        {"cmd", "", 0, {"cmd"}},
        {"cmd", "\"x y\" z", 0, {"cmd", "x y", "z"}},
        {"", "a b", 0, {"a", "b"}},
        {"  ", "  a", 0, {"a"}},
        {"", "   ", 0, {""}},
        {nullptr, "a", 0, {"a"}},
        {"", "", -1, {}},
        {"cmd", nullptr, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("parse_command_line of \"") + show(c.command) + "\", \"" + show(c.text) + "\"");
        int count = 99;
        char **list = nullptr;
        EXPECT_EQ(parse_command_line(c.command, c.text, &count, &list), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(words_of(count, list), c.words);
        EXPECT_EQ(list[count], nullptr);
        free_parsed_array(count, list);
    }
}

// free_parsed_array accepts a null list with any count, and a count of 0 releases nothing, so the
// list here is still readable and is freed by the later call.
TEST(StringUtil, FreeParsedArrayIgnoresEmptyLists)
{
    EXPECT_EQ(free_parsed_array(0, nullptr), 0);
    EXPECT_EQ(free_parsed_array(3, nullptr), 0);
    int count = 0;
    char **list = nullptr;
    ASSERT_EQ(parse_string("a,b", ',', &count, &list), 0);
    EXPECT_EQ(free_parsed_array(0, list), 0);  // releases nothing
    EXPECT_STREQ(list[1], "b");
    EXPECT_EQ(free_parsed_array(count, list), 0);
}

TEST(StringUtil, WordListOwnsItsWords)
{
    // The words of a text in order; none for NULL or an empty text.
    const word_list text("x,,yz,", ',');
    EXPECT_EQ(std::vector<std::string>(text.begin(), text.end()),
              (std::vector<std::string>{"x", "", "yz"}));
    for (const char *none : {static_cast<const char *>(nullptr), ""}) {
        const word_list empty(none, ',');
        EXPECT_EQ(empty.count, 0);
        EXPECT_EQ(empty.begin(), empty.end());
    }
    // Filled by a producer, cleared and filled again, moved and assigned: every list is released
    // once (the sanitised build's leak checker sees any that is not).
    word_list words;
    // parse_command writes straight into the count and list members, so the word_list takes over
    // the producer's array and releases it itself.
    ASSERT_EQ(parse_command("one two", &words.count, &words.list), 0);
    EXPECT_EQ(words.count, 2);
    // clear releases the words and leaves a count of 0 and a null list, ready to be filled again.
    words.clear();
    EXPECT_EQ(words.count, 0);
    EXPECT_EQ(words.list, nullptr);
    ASSERT_EQ(parse_string("p:q", ':', &words.count, &words.list), 0);
    // A moved-from list is left empty, so its destructor has nothing to release.
    word_list moved(std::move(words));
    EXPECT_EQ(words.count, 0);
    EXPECT_EQ(words.list, nullptr);
    EXPECT_STREQ(moved[1], "q");
    // Assigning a temporary replaces the words held; the leak checker would report the earlier
    // array if it were kept.
    moved = word_list("r", ',');
    ASSERT_EQ(moved.count, 1);
    EXPECT_STREQ(moved[0], "r");
}

// ---------------------------------------------------------------------------------------------
// Comparison and search
// ---------------------------------------------------------------------------------------------

TEST(StringUtil, StricmpAndStrnicmp)
{
    struct Case {
        const char *a;
        const char *b;
        int n;        // -1: stricmp
        int expected;
    };
    // stricmp folds ASCII letters to lower case and returns the difference of the first folded
    // bytes that differ, the terminator counting as 0, so "ab" against "abc" gives 0 - 'c'. Other
    // bytes are compared as they are, and a null on either side gives 1. strnicmp stops after n
    // characters.
    const std::vector<Case> cases = {
        {"CONTOUR", "contour", -1, 0},
        {"Mixed_Case1", "mIXED_cASE1", -1, 0},
        {"abc", "abd", -1, 'c' - 'd'},
        {"ABC", "abd", -1, 'c' - 'd'},
        {"ab", "abc", -1, -'c'},
        {"abc", "ab", -1, 'c'},
        {"", "", -1, 0},
        {"[", "{", -1, '[' - '{'},      // not letters: compared as they are
        {"@", "`", -1, '@' - '`'},
        {"\xC4", "\xE4", -1, 0xC4 - 0xE4},  // bytes above 127 are not folded
        {nullptr, "a", -1, 1},
        {"a", nullptr, -1, 1},
        {nullptr, nullptr, -1, 1},
        {"Abcd", "aBC", 3, 0},
        {"abc", "abd", 2, 0},
        {"abc", "abd", 3, 'c' - 'd'},
        {"ab", "ab", 10, 0},
        {"ab", "abc", 10, -'c'},
        {"ax", "Ay", 1, 0},
        {"ax", "Ay", 0, 0},           // n of 0 still compares the first character
        {"a", "b", 0, 'a' - 'b'},
        {"", "b", 0, -'b'},
        {"a", nullptr, 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + show(c.a) + "\" and \"" + show(c.b) + "\", n " + std::to_string(c.n));
        if (c.n < 0)
            EXPECT_EQ(stricmp(c.a, c.b), c.expected);
        else
            EXPECT_EQ(strnicmp(c.a, c.b, c.n), c.expected);
    }
}

TEST(StringUtil, CaseFoldingIgnoresLocale)
{
    // In a Turkish single-byte locale the C library maps 'I' to a dotless i (0xFD) and 'i' to a
    // dotted capital I (0xDD), and counts 0xE7 as a letter.  The keyword functions must not.
    vyktest::TempDir dir;
    // The locale is compiled into a temporary directory, and LOCPATH points the C library there,
    // so the test does not depend on the locales installed on the machine.
    const vyktest::RunResult made =
        vyktest::run(std::string("localedef -i tr_TR -f ISO-8859-9 ") + vyktest::quote(dir.file("tr_TR.ISO-8859-9")));
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(setenv("LOCPATH", dir.path().c_str(), 1), 0);
    ASSERT_NE(setlocale(LC_CTYPE, "tr_TR.ISO-8859-9"), nullptr);
    ASSERT_EQ(tolower('I'), 0xFD);  // the locale really is in force

    // The keyword functions still fold only ASCII letters: 'I' and 'i' match, and the byte the
    // locale maps 'i' to is compared unfolded.
    EXPECT_EQ(stricmp("FILE", "file"), 0);
    EXPECT_EQ(strnicmp("LIST", "list", 4), 0);
    EXPECT_EQ(stricmp("\xDD", "i"), 0xDD - 'i');
    const char *const names[] = {"print", "exit"};
    EXPECT_EQ(searchstr(names, 2, "EXIT"), 1);
    EXPECT_EQ(chk_arg("PRINT", names, 2), 0);
    char up[] = "file";
    up_string(up);
    EXPECT_STREQ(up, "FILE");
    char low[] = "LIST\xDD";
    low_string(low);
    EXPECT_STREQ(low, "list\xDD");
    // string_is_alpha keeps to ASCII letters too: it rejects a byte the locale calls a letter and
    // accepts "Izmir".
    EXPECT_EQ(string_is_alpha("\xE7"), 0);
    EXPECT_EQ(string_is_alpha("Izmir"), 1);

    // Restores the C locale and the environment so later tests run unaffected.
    setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");
}

// searchstr returns the index of a case-insensitive match among the first n entries. No match, an
// n of 0, or a null list or word gives 0.
TEST(StringUtil, SearchstrAndChkArg)
{
    const char *const names[] = {"alpha", "Beta", "gamma"};
    EXPECT_EQ(searchstr(names, 3, "BETA"), 1);
    EXPECT_EQ(searchstr(names, 3, "delta"), 0);
    EXPECT_EQ(searchstr(names, 2, "gamma"), 0);  // only the first n entries
    EXPECT_EQ(searchstr(names, 0, "alpha"), 0);
    EXPECT_EQ(searchstr(nullptr, 3, "alpha"), 0);
    EXPECT_EQ(searchstr(names, 3, nullptr), 0);

    struct Case {
        const char *word;
        int expected;
    };
    // chk_arg matches names case-insensitively, giving their index. Otherwise it reads a leading
    // integer, skipping blanks, and returns it when it lies from 1 to n, so " 3" and "3rd" give 3.
    // "0", "4", "-1", an overflowing number, a non-number and null give VYK_MISS.
    const std::vector<Case> cases = {
        {"2", 2}, {"beta", 1}, {"ALPHA", 0}, {"0", VYK_MISS}, {"4", VYK_MISS}, {"-1", VYK_MISS},
        {"x", VYK_MISS}, {"", VYK_MISS}, {" 3", 3}, {"3rd", 3}, {"99999999999", VYK_MISS},
        {nullptr, VYK_MISS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("chk_arg of \"") + show(c.word) + "\"");
        EXPECT_EQ(chk_arg(c.word, names, 3), c.expected);
    }
    // A name that looks like a number is matched as a name first.
    const char *const numeric[] = {"x", "1"};
    EXPECT_EQ(chk_arg("1", numeric, 2), 1);
}

// strlstr returns the last occurrence, e.g. "bc" in "abcabc" at offset 4. An empty pattern gives
// the terminator at offset 6. No match, a longer pattern or a null argument gives nullptr.
TEST(StringUtil, Strlstr)
{
    const char text[] = "abcabc";
    EXPECT_EQ(strlstr(text, "bc"), text + 4);
    EXPECT_EQ(strlstr(text, "abcabc"), text);
    EXPECT_EQ(strlstr(text, "c"), text + 5);
    EXPECT_EQ(strlstr(text, "x"), nullptr);
    EXPECT_EQ(strlstr(text, "abcabcd"), nullptr);
    EXPECT_EQ(strlstr(text, "ABC"), nullptr);  // byte for byte
    EXPECT_EQ(strlstr(text, ""), text + 6);
    EXPECT_EQ(strlstr("", "a"), nullptr);
    EXPECT_EQ(strlstr(nullptr, "a"), nullptr);
    EXPECT_EQ(strlstr(text, nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Bounded copying and formatting
// ---------------------------------------------------------------------------------------------

TEST(StringUtil, StrntcpyStopsAtShorterSource)
{
    // A source allocated to its exact length: reading past its terminator would be caught.
    char *src = create_string("ab");
    ASSERT_NE(src, nullptr);
    char dest[16];
    memset(dest, 'Z', sizeof dest);
    // strntcpy copies up to n characters, stopping at the source terminator, and always
    // terminates, so dest needs n + 1 bytes; it returns 1. A count of 0 or less gives an empty
    // text.
    EXPECT_EQ(strntcpy(dest, src, 10), 1);
    EXPECT_STREQ(dest, "ab");
    EXPECT_EQ(dest[3], 'Z');  // nothing written past the terminator
    free(src);

    struct Case {
        const char *src;
        int n;
        const char *out;
    };
    const std::vector<Case> cases = {
        {"abcdef", 3, "abc"}, {"abc", 3, "abc"}, {"abc", 0, ""}, {"abc", -4, ""}, {"", 5, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("strntcpy of \"") + show(c.src) + "\", " + std::to_string(c.n));
        char out[16];
        memset(out, 'Z', sizeof out);
        EXPECT_EQ(strntcpy(out, c.src, c.n), 1);
        EXPECT_STREQ(out, c.out);
    }
}

TEST(StringUtil, StrfcpyFillsAFieldBounded)
{
    struct Case {
        const char *src;
        size_t n;          // source characters at most
        size_t copied;
        const char *out;   // the field of 6 bytes
    };
    // strfcpy copies at most size - 1 characters and at most n from the source, always terminating
    // inside the field, and returns how many it copied. "abcdef" into 6 bytes gives 5 ("abcde"),
    // and with n 2 it gives 2. A null source gives an empty field.
    const std::vector<Case> cases = {
        {"abc", SIZE_MAX, 3, "abc"},     {"abcde", SIZE_MAX, 5, "abcde"},
        {"abcdef", SIZE_MAX, 5, "abcde"}, {"abcdefghij", SIZE_MAX, 5, "abcde"},
        {"abcdef", 2, 2, "ab"},          {"", SIZE_MAX, 0, ""},
        {nullptr, SIZE_MAX, 0, ""},      {"abc", 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("strfcpy of \"") + show(c.src) + "\", n " + std::to_string(c.n));
        char field[8];
        memset(field, 'Z', sizeof field);
        EXPECT_EQ(strfcpy(field, 6, c.src, c.n), c.copied);
        EXPECT_STREQ(field, c.out);
        EXPECT_EQ(field[6], 'Z');  // never past the field
        EXPECT_EQ(field[7], 'Z');
    }

    // The template takes the size of the array.
    char small[4];
    EXPECT_EQ(strfcpy(small, "abcdef"), 3u);
    EXPECT_STREQ(small, "abc");

    // A source without a terminator is read no further than n.
    const char raw[3] = {'x', 'y', 'z'};
    char field[8];
    EXPECT_EQ(strfcpy(field, raw, sizeof raw), 3u);
    EXPECT_STREQ(field, "xyz");

    // The same or overlapping buffers.
    char text[16] = "hello world";
    EXPECT_EQ(strfcpy(text, text), 11u);
    EXPECT_STREQ(text, "hello world");
    // A source inside the destination, here "world" at offset 6 of the same array, is copied down
    // to the start intact.
    strfcpy(text, text + 6);
    EXPECT_STREQ(text, "world");

    // Nothing is written into no field.
    EXPECT_EQ(strfcpy(nullptr, 4, "abc"), 0u);
    field[0] = 'Q';
    // A size of 0 leaves even the first byte untouched.
    EXPECT_EQ(strfcpy(field, 0, "abc"), 0u);
    EXPECT_EQ(field[0], 'Q');
}

TEST(StringUtil, Strmcat)
{
    struct Case {
        const char *dest;
        const char *src;
        int m;
        int result;
        const char *out;
    };
    // strmcat appends from src until dest holds m characters and returns 1: "abcde" with m 8 takes
    // three characters, "012". When dest already has m characters or more, m is negative, or an
    // argument is null, it returns 0 and leaves dest as it was. An empty src still returns 1 when
    // there is room.
    const std::vector<Case> cases = {
        {"abcde", "0123456789", 8, 1, "abcde012"},
        {"abcde", "0123456789", 5, 0, "abcde"},
        {"abcde", "0123456789", 3, 0, "abcde"},
        {"abcde", "0123456789", 20, 1, "abcde0123456789"},
        {"abcde", "01", 8, 1, "abcde01"},
        {"", "xyz", 2, 1, "xy"},
        {"ab", "", 8, 1, "ab"},
        {"ab", "cd", -1, 0, "ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("strmcat of \"") + show(c.dest) + "\", \"" + show(c.src) + "\", " + std::to_string(c.m));
        char buf[32];
        snprintf(buf, sizeof buf, "%s", c.dest);
        EXPECT_EQ(strmcat(buf, c.src, c.m), c.result);
        EXPECT_STREQ(buf, c.out);
    }
    char buf[8] = "ab";
    EXPECT_EQ(strmcat(buf, nullptr, 7), 0);
    EXPECT_EQ(strmcat(nullptr, "x", 7), 0);
    EXPECT_STREQ(buf, "ab");
}

TEST(StringUtil, SetNum)
{
    struct Case {
        const char *format;
        float x;
        const char *out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // set_num reads the format as W.S.D: field width, significant digits, and at least D decimals,
    // right-aligned. With 3.3.0, 12.34 keeps three digits as "12.3" and 0.01234 as "0.0123". With
    // 5.3.1, 1234.5 needs more than three digits to keep one decimal, giving "1234.5", and 2.5
    // becomes " 2.50". Zero prints as "0" padded to the width.
    const std::vector<Case> cases = {
        {"3.3.0", 123.4f, "123"},
        {"3.3.0", 12.34f, "12.3"},
        {"3.3.0", 1.234f, "1.23"},
        {"3.3.0", 0.01234f, "0.0123"},
        {"3.3.0", -0.01234f, "-0.0123"},
        {"3.3.0", 0.0f, "  0"},
        {"3.3.0", 5e-6f, "  0"},          // below 1e-5 is taken as 0
        {"3.3.0", -5e-6f, "  0"},
        {"1.1.0", 7.6f, "8"},
        {"1.2.0", -0.5f, "-0.50"},
        {"2.2.0", 45.0f, "45"},
        {"5.3.1", 1234.5f, "1234.5"},    // at least D decimals
        {"5.3.1", 2.5f, " 2.50"},
        {"5.1.1", 250.0f, "250.0"},
        {"1.1.1", 0.0f, "0.0"},
        {"0.2.0", 3.14159f, "3.1"},      // W of 0 becomes S + 1
        {"-4.2.0", 3.14159f, "3.1"},
        {"12.2.0", 3.0f, "      3.0"},   // W above 9 becomes 9
        {"abc", 2.0f, "2"},              // missing numbers count as 0
        {"3.3.0", nan, "nan"},
        {"3.3.0", inf, "inf"},
        {"3.3.0", -inf, "-inf"},
        {"3.3.0", 3.0e38f, "300000000549775575777803994281145270272"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("set_num \"") + c.format + "\" of " + std::to_string(c.x));
        char buf[64];
        EXPECT_EQ(set_num(buf, c.format, c.x), buf);
        EXPECT_STREQ(buf, c.out);
    }
}

TEST(StringUtil, SetNumStaysInTheBuffer)
{
    char storage[12];
    memset(storage, '#', sizeof storage);
    char *buf = storage + 4;
    // The sized form writes at most the given number of bytes, here 4; the '#' guards on both
    // sides show nothing else changed.
    EXPECT_EQ(set_num(buf, 4, "9.3.0", 123.4f), buf);
    EXPECT_STREQ(buf, "   ");  // "      123" cut to three characters and the terminator
    for (int i = 0; i < 4; i++) EXPECT_EQ(storage[i], '#');
    for (int i = 8; i < 12; i++) EXPECT_EQ(storage[i], '#');

    char small[4];
    EXPECT_EQ(set_num(small, "3.3.0", 0.01234f), small);  // the array overload knows its size
    EXPECT_STREQ(small, "0.0");

    memset(storage, '#', sizeof storage);
    // A size of 0 writes nothing, and a null buffer returns nullptr.
    EXPECT_EQ(set_num(storage, 0, "3.3.0", 1.0f), storage);
    EXPECT_EQ(storage[0], '#');
    EXPECT_EQ(set_num(nullptr, 8, "3.3.0", 1.0f), nullptr);
}

TEST(StringUtil, UserFormatsHoldOneNumericConversion)
{
    struct Case {
        const char *format, *convs;
        int ok;
    } cases[] = {
        {"%5.1f", "efgEG", 1},    {"%-+ #05.2e", "efgEG", 1}, {"T=%g K", "efgEG", 1},
        {"%.3G%%", "efgEG", 1},   {"%d", "d", 1},             {"%4d", "efgEG", 0},
        {"%f", "d", 0},           {"%s", "efgEGd", 0},        {"%n", "efgEGd", 0},
        {"%f%f", "efgEG", 0},     {"plain", "efgEG", 0},      {"%%", "efgEG", 0},
        {"%*f", "efgEG", 0},      {"%lf", "efgEG", 0},        {"%1234f", "efgEG", 0},
        {"%5.1234f", "efgEG", 0}, {"%999.999f", "efgEG", 1},  {"%", "efgEG", 0},
        {"%5.", "efgEG", 0},      {"%5.f", "efgEG", 1},       {"", "efgEG", 0},
    };
    // format_one_conv accepts a format with exactly one conversion whose letter is in convs,
    // besides any "%%". Flags "-+ #0" and a width and precision of up to three digits each are
    // allowed, so "%999.999f" passes and "%1234f" fails. '*', length modifiers such as 'l', and a
    // conversion with no letter, as in "%5.", are rejected.
    for (const Case &c : cases) EXPECT_EQ(format_one_conv(c.format, c.convs), c.ok) << c.format;
    EXPECT_EQ(format_one_conv(nullptr, "f"), 0);
    EXPECT_EQ(format_one_conv("%f", nullptr), 0);
}
