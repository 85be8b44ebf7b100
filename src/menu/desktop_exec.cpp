/*
 * Turns a desktop entry's Exec value into text for "/bin/sh -c". unescape_value first undoes the
 * string escapes. ExecParser then splits the result into arguments, expanding or dropping the
 * field codes as it goes. shell_join quotes each argument, taking extra care with the first one.
 * desktop_exec_command can put a terminal and -e in front of the arguments, and program_in_path
 * and terminal_program choose that terminal by searching $PATH.
 */
#include "menu/desktop_exec.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vestrik {
namespace {

// The escapes of a string value, applied before the quoting rules. Any other backslash stays, so the
// quoting rules still see \" \` \$ written with a single backslash, as many files do.
std::string unescape_value(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that is the last byte is copied as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[i + 1]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // The continue skips the ++i below, so for "\$" the backslash is copied now and the '$' is
        // handled on the next pass.
        default: out += value[i]; continue;  // keep the backslash; the next byte is read on its own
        }
        ++i;
    }
    return out;
}

// Field codes that stand for files or URLs, and the deprecated ones: all dropped.
bool dropped_code(char code)
{
    return std::string_view("fFuUdDnNvm").find(code) != std::string_view::npos;
}

class ExecParser {
public:
    ExecParser(std::string_view text, const DesktopExecContext& context) : text_(text), context_(context) {}

    std::optional<std::vector<std::string>> parse()
    {
        // i_ is a member because quoted_char and inline_code move it forward past the bytes they
        // use.
        for (i_ = 0; i_ < text_.size(); ++i_) {
            const char c = text_[i_];
            if (quoted_) {
                if (!quoted_char(c))
                    return std::nullopt;
            } else if (c == ' ' || c == '\t') {
                end_argument();
            } else if (c == '%' && !started_ && standalone_code()) {
                // standalone_code already checked that i_ + 1 is inside the text.
                if (!code_arguments(text_[i_ + 1]))
                    return std::nullopt;
                ++i_;
            } else if (c == '"') {
                // Opening a quote already opens an argument, so "" gives an empty argument.
                quoted_ = started_ = true;
            } else if (c == '%') {
                if (!inline_code())
                    return std::nullopt;
            } else {
                current_ += c;
                started_ = true;
            }
        }
        if (quoted_)
            return std::nullopt;
        end_argument();
        // Both "%U" on its own (no arguments) and "\"\" x" (an empty program name) count as giving
        // no program.
        if (args_.empty() || args_.front().empty())
            return std::nullopt;
        return std::move(args_);
    }

private:
    std::string_view text_;
    const DesktopExecContext& context_;
    std::size_t i_ = 0;
    std::vector<std::string> args_;
    std::string current_;
    bool started_ = false;  // an argument is open (possibly empty: "")
    bool quoted_ = false;

    void end_argument()
    {
        if (started_)
            args_.push_back(std::move(current_));
        current_.clear();
        started_ = false;
    }

    // A field code that is a whole argument on its own: "%U" between spaces.
    bool standalone_code() const
    {
        // True when the code letter is the last byte or is followed by a space or tab.
        return i_ + 1 < text_.size() && (i_ + 2 == text_.size() || text_[i_ + 2] == ' ' || text_[i_ + 2] == '\t');
    }

    // The arguments a standalone field code becomes.
    bool code_arguments(char code)
    {
        if (dropped_code(code))
            return true;
        switch (code) {
        case 'i':
            if (!context_.icon.empty()) {
                args_.emplace_back("--icon");
                args_.push_back(context_.icon);
            }
            return true;
        case 'c': args_.push_back(context_.name); return true;
        case 'k': args_.push_back(context_.path); return true;
        case '%': args_.emplace_back("%"); return true;
        // Any other letter makes the whole value malformed.
        default: return false;
        }
    }

    // A field code inside a longer argument (or a quoted one): replaced by its text.
    bool inline_code()
    {
        if (i_ + 1 == text_.size())
            return false;
        const char code = text_[++i_];
        // Even a dropped code leaves an argument open: "--file=%f" becomes "--file=", and "\"%u\""
        // becomes an empty argument.
        started_ = true;
        // Inside a word, %i cannot become two arguments, so it is dropped like the file codes.
        if (dropped_code(code) || code == 'i')
            return true;
        switch (code) {
        case 'c': current_ += context_.name; return true;
        case 'k': current_ += context_.path; return true;
        case '%': current_ += '%'; return true;
        default: return false;
        }
    }

    bool quoted_char(char c)
    {
        if (c == '"') {
            quoted_ = false;
        } else if (c == '\\' && i_ + 1 < text_.size() &&
                   std::string_view("\"`$\\").find(text_[i_ + 1]) != std::string_view::npos) {
            current_ += text_[++i_];
        } else if (c == '%') {
            return inline_code();
        } else {
            current_ += c;
        }
        return true;
    }
};

bool literal_for_shell(char c)
{
    // These are characters the shell takes literally in any position, so words made only of them
    // need no quoting.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

// Words the shell reads as syntax when they come first.
bool reserved_word(std::string_view word)
{
    constexpr std::array<std::string_view, 13> kWords{"case", "do", "done", "elif", "else", "esac", "fi",
                                                      "for", "if", "in", "then", "until", "while"};
    return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

std::string single_quoted(std::string_view argument)
{
    std::string out = "'";
    for (char c : argument) {
        // A single quote closes the quoting, adds an escaped quote and opens the quoting again, so
        // it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> desktop_exec_arguments(std::string_view exec, const DesktopExecContext& context)
{
    const std::string text = unescape_value(exec);
    return ExecParser(text, context).parse();
}

std::string shell_quote(std::string_view argument)
{
    // An empty argument is written as '' so that the shell still passes it as an argument.
    if (!argument.empty() && std::all_of(argument.begin(), argument.end(), literal_for_shell))
        return std::string(argument);
    return single_quoted(argument);
}

std::string shell_join(const std::vector<std::string>& arguments)
{
    std::string out;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            out += ' ';
        // First, "A=b" would be an assignment and "if" a keyword: the program's name is quoted then.
        const std::string& arg = arguments[i];
        // Only the first word needs this: "A=b" becomes 'A=b', while a later "A=b" is left
        // unquoted because '=' is literal there.
        if (i == 0 && (arg.find('=') != std::string::npos || reserved_word(arg)))
            out += single_quoted(arg);
        else
            out += shell_quote(arg);
    }
    return out;
}

std::optional<std::string> desktop_exec_command(std::string_view exec, const DesktopExecContext& context,
                                                const std::string& terminal)
{
    std::optional<std::vector<std::string>> args = desktop_exec_arguments(exec, context);
    if (!args)
        return std::nullopt;
    if (!terminal.empty()) {
        // With terminal "xterm" and the arguments {vim}, the result is "xterm -e vim".
        args->insert(args->begin(), {terminal, "-e"});
    }
    return shell_join(*args);
}

bool program_in_path(const std::string& program)
{
    // A name that contains a slash is tested as a path and is not searched for in $PATH.
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    // When PATH is unset, this fixed list of directories is searched instead.
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        const auto colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // An empty entry, such as a leading colon or "::", stands for the working directory.
        const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}

std::string terminal_program()
{
    const char* terminal = std::getenv("TERMINAL");
    // An empty $TERMINAL is treated the same as an unset one.
    if (terminal && *terminal)
        return terminal;
    if (program_in_path("x-terminal-emulator"))
        return "x-terminal-emulator";
    return "xterm";
}

}  // namespace vestrik
