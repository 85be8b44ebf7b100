// The lexer of the configuration file: free-form keys, values and braces, '#' comments.
//
// Tokens follow the longest-match rule (the first rule wins a tie): 12abc is the integer 12 then the
// identifier abc; 0X1F is the integer 0 then the identifier X1F; 1.5e3 is the float 1.5 then the
// identifier e3. A hexadecimal integer is a 32-bit pattern, so 0xffffffff is -1 (colours are written
// so). A decimal integer outside the 32-bit range, or a hexadecimal one past 0xffffffff, is held at the
// nearest end of the range and flagged out_of_range, for the parser to clamp and report. Strings (double
// or single quoted) have no length limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vestrik {

// Token kinds, each one character as the parser names them.
enum class CfglKind : char {
    Open = '{',
    Close = '}',
    Identifier = 'A',
    Integer = 'I',
    Float = 'F',
    String = 'S',
    End = 'E',
    Error = '!',  // a character no token starts with; the token's text says which
};

struct CfglToken {
    CfglKind kind = CfglKind::End;
    std::string text;  // the matched text of braces, identifiers and numbers; for an error, the character
                       // as a message shows it: 'x', 'é', '\x00'
    std::int32_t int_value = 0;
    bool out_of_range = false;  // an integer past the 32-bit range; int_value holds the nearest end
    double float_value = 0;
    std::string string_value;  // a string's bytes after escape processing
    int line = 1;              // where the token starts: its physical line and byte column, from 1
    int column = 1;
    // The first comment between the previous token and this one: where its '#' stands (line 0: none)
    // and its first word, cut to 40 bytes. `bg #2B303B` reads as a key without its value.
    int comment_line = 0;
    int comment_column = 0;
    std::string comment_word;
};

// One lexer over one input held in memory.
struct CfglLexer {
    CfglToken token;
    int line_number = 1;
    int physical_line = 1;  // every line break counts here, and the byte column restarts after it
    int column = 1;

    std::string buffer;         // the input; bytes not yet consumed start at `pos`
    std::size_t pos = 0;
};

// A lexer over a copy of `text`.
CfglLexer cfgl_from_text(std::string_view text);

// Scans the next token into lexer.token and returns its kind. After the end of input every call
// returns End. A character no token starts with comes back as an Error token, whose text is the
// character quoted ('=', 'é', '\xff'); it is consumed whole (all the bytes of a UTF-8 character), so the
// next call goes on after it.
CfglKind cfgl_lex(CfglLexer& lexer);

}  // namespace vestrik
