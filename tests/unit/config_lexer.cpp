// The configuration lexer: token sequences for the longest-match rules, escapes and line counting.
#include "config/lexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace vestrik {
namespace {

// Bytes outside printable ASCII as \xHH.
std::string escaped(std::string_view bytes)
{
    std::string out;
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7f) {
            out.push_back(static_cast<char>(b));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    return out;
}

// Renders every token up to the end of input, past errors, e.g. "A:height I:40 !:'=' E".
std::string render(CfglLexer& lexer)
{
    std::ostringstream out;
    for (;;) {
        const CfglKind kind = cfgl_lex(lexer);
        out << static_cast<char>(kind);
        switch (kind) {
        case CfglKind::Identifier: out << ':' << lexer.token.text; break;
        case CfglKind::Integer:
            out << ':' << lexer.token.int_value << (lexer.token.out_of_range ? "(out of range)" : "");
            break;
        case CfglKind::Float: out << ':' << lexer.token.float_value; break;
        case CfglKind::Error: out << ':' << escaped(lexer.token.text); break;
        case CfglKind::String: out << ":\"" << escaped(lexer.token.string_value) << '"'; break;
        default: break;
        }
        if (kind == CfglKind::End)
            return out.str();
        out << ' ';
    }
}

std::string render(std::string_view text)
{
    CfglLexer lexer = cfgl_from_text(text);
    return render(lexer);
}

struct LexCase {
    std::string input;
    std::string tokens;
};

// Test names show the input.
void PrintTo(const LexCase& c, std::ostream* out) { *out << escaped(c.input); }

class LexTable : public testing::TestWithParam<LexCase> {};

TEST_P(LexTable, Tokens) { EXPECT_EQ(render(GetParam().input), GetParam().tokens) << GetParam().input; }

INSTANTIATE_TEST_SUITE_P(
    Normal, LexTable,
    testing::Values(
        LexCase{"", "E"},
        LexCase{" \t\r\n\x7f\x01 ", "E"},
        LexCase{"clock_on 0 # hide", "A:clock_on I:0 E"},
        LexCase{"#only\n# comments", "E"},
        LexCase{"a{b}{ }", "A:a { A:b } { } E"},
        LexCase{"_x a_B9 Height", "A:_x A:a_B9 A:Height E"},
        LexCase{"12abc", "I:12 A:abc E"},
        LexCase{"007", "I:7 E"},
        LexCase{"-5 -0", "I:-5 I:0 E"},
        LexCase{"0x1F 0xededed 0XaB", "I:31 I:15592941 I:0 A:XaB E"},
        LexCase{"0xffffffff", "I:-1 E"},
        LexCase{"0X1F", "I:0 A:X1F E"},
        LexCase{"-0x10", "I:0 A:x10 E"},
        LexCase{"0x 0xg 00x5", "I:0 A:x I:0 A:xg I:0 A:x5 E"},
        LexCase{"1.5e+3 2.25E-2 0.5", "F:1500 F:0.0225 F:0.5 E"},
        LexCase{"1.5e3", "F:1.5 A:e3 E"},
        LexCase{"1.5e+x", "F:1.5 A:e !:'+' A:x E"},
        LexCase{"1.", "I:1 !:'.' E"},
        LexCase{".5", "!:'.' I:5 E"},
        LexCase{"-1.5", "I:-1 !:'.' I:5 E"},
        LexCase{"- 5", "!:'-' I:5 E"},
        LexCase{"+5", "!:'+' I:5 E"},
        LexCase{"a;", "A:a !:';' E"},
        LexCase{"height = 30", "A:height !:'=' I:30 E"},
        LexCase{std::string("\0\x7f=", 3), R"(!:'\x00' !:'=' E)"},
        LexCase{"\\ '", R"(!:'\\' E)"},
        // A UTF-8 character is one mistake, shown as itself; a byte that starts none is shown in hex.
        LexCase{"\xc3\xa9t\xe2\x82\xac", R"(!:'\xc3\xa9' A:t !:'\xe2\x82\xac' E)"},
        LexCase{"\xc3(", R"(!:'\xc3' !:'(' E)"},
        LexCase{"\xff\x80", R"(!:'\xff' !:'\x80' E)"}));

// Past the 32-bit range a number is held at the nearest end and flagged, never wrapped to a small one.
INSTANTIATE_TEST_SUITE_P(
    Ranges, LexTable,
    testing::Values(
        LexCase{"2147483647 -2147483648", "I:2147483647 I:-2147483648 E"},
        LexCase{"2147483648 -2147483649", "I:2147483647(out of range) I:-2147483648(out of range) E"},
        LexCase{"4294967336", "I:2147483647(out of range) E"},                 // 2^32 + 40, not 40
        LexCase{"99999999999999999999", "I:2147483647(out of range) E"},       // 20 digits, not 1
        LexCase{"-99999999999999999999", "I:-2147483648(out of range) E"},
        LexCase{"00000000000000000000042", "I:42 E"},
        LexCase{"0x7fffffff 0x80000000 0xffffffff", "I:2147483647 I:-2147483648 I:-1 E"},  // bit patterns
        LexCase{"0x100000000", "I:2147483647(out of range) E"},
        LexCase{"0x0000000000ffffff", "I:16777215 E"},
        LexCase{"0x123456789abcdef0123", "I:2147483647(out of range) E"},
        LexCase{"99999999999x 1", "I:2147483647(out of range) A:x I:1 E"}));  // the flag is the token's own

INSTANTIATE_TEST_SUITE_P(
    Strings, LexTable,
    testing::Values(
        LexCase{R"("a\x41\q")", R"(S:"aAq" E)"},
        LexCase{R"('say "hi"' "it's")", R"(S:"say "hi"" S:"it's" E)"},
        LexCase{R"("\a\b\f\n\r\t\v")", R"(S:"\x07\x08\x0c\x0a\x0d\x09\x0b" E)"},
        LexCase{R"("\x4g" "\x" "\x7e")", R"(S:"x4g" S:"x" S:"~" E)"},
        LexCase{R"("\101")", R"(S:"101" E)"},
        LexCase{R"("\\ \" \'" 'a\'b')", R"(S:"\ " '" S:"a'b" E)"},
        LexCase{"\"a\nb\"", R"(S:"ab" E)"},
        LexCase{"\"a\\\nb\"", R"(S:"a\x0ab" E)"},
        LexCase{"\"\xc3\xa9\tx\"", R"(S:"\xc3\xa9\x09x" E)"},
        LexCase{"\"\"''", R"(S:"" S:"" E)"},
        LexCase{std::string("'a\0b'", 5), R"(S:"a\x00b" E)"},
        LexCase{"\"unterminated", "E"},
        LexCase{"x \"ends in escape\\", "A:x E"}));

// Line numbers as seen after each token.
std::vector<int> lines_of(std::string_view text)
{
    CfglLexer lexer = cfgl_from_text(text);
    std::vector<int> lines;
    while (cfgl_lex(lexer) != CfglKind::End)
        lines.push_back(lexer.line_number);
    return lines;
}

TEST(CfglLines, CountsNewlinesOutsideStringsAndEscapedOnesInside)
{
    EXPECT_EQ(lines_of("a\nb\n\n# c\nd"), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(lines_of("'x\ny' z"), (std::vector<int>{1, 1}));     // raw line break: not counted
    EXPECT_EQ(lines_of("'x\\\ny' z"), (std::vector<int>{2, 2}));   // escaped: counted
    EXPECT_EQ(lines_of("a\r\nb"), (std::vector<int>{1, 2}));
}

// A comment between two tokens is remembered with the second: `bg #2B303B` is a key whose value was
// taken for a comment.
TEST(CfglLex, RemembersTheCommentBeforeAToken)
{
    CfglLexer lexer = cfgl_from_text("bg #2B303B dark\n# next\nspacing 2 #" + std::string(60, 'x') + "\nx");
    ASSERT_EQ(cfgl_lex(lexer), CfglKind::Identifier);
    EXPECT_EQ(lexer.token.comment_line, 0);
    ASSERT_EQ(cfgl_lex(lexer), CfglKind::Identifier);  // spacing
    EXPECT_EQ(lexer.token.comment_line, 1);
    EXPECT_EQ(lexer.token.comment_column, 4);
    EXPECT_EQ(lexer.token.comment_word, "#2B303B");
    ASSERT_EQ(cfgl_lex(lexer), CfglKind::Integer);
    EXPECT_EQ(lexer.token.comment_line, 0);
    ASSERT_EQ(cfgl_lex(lexer), CfglKind::Identifier);  // x: the word is cut
    EXPECT_EQ(lexer.token.comment_word, "#" + std::string(39, 'x'));
}

TEST(CfglLex, KeepsReturningEndAfterTheInput)
{
    CfglLexer lexer = cfgl_from_text("x");
    EXPECT_EQ(cfgl_lex(lexer), CfglKind::Identifier);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cfgl_lex(lexer), CfglKind::End);
}

}  // namespace
}  // namespace vestrik
