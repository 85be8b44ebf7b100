#include "menu/desktop_exec.h"

#include "support/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

namespace vestrik {
namespace {

using Args = std::vector<std::string>;

TEST(DesktopExec, FieldCodesQuotingAndEscapes)
{
    const DesktopExecContext ctx{"My App", "my-icon", "/usr/share/applications/my app.desktop"};
    struct Case {
        const char* exec;
        std::optional<Args> want;
    };
    const Case cases[] = {
        // file and URL codes and the deprecated ones go, wherever they stand
        {"display -nostdin %F", Args{"display", "-nostdin"}},
        {"app %f", Args{"app"}},
        {"app %u %U", Args{"app"}},
        {"app %d %D %n %N %v %m end", Args{"app", "end"}},
        {"app --file=%f", Args{"app", "--file="}},
        // %i, %c, %k, %%
        {"app %i", Args{"app", "--icon", "my-icon"}},
        {"app %c", Args{"app", "My App"}},
        {"app %k", Args{"app", "/usr/share/applications/my app.desktop"}},
        {"app --title=%c", Args{"app", "--title=My App"}},
        {"app 100%%", Args{"app", "100%"}},
        {"app %%", Args{"app", "%"}},
        // spaces separate, a double-quoted argument keeps them and its escapes
        {"  app   a  b ", Args{"app", "a", "b"}},
        {"\"/opt/My App/run\" --x", Args{"/opt/My App/run", "--x"}},
        {"sh -c \"echo \\\"hi\\\" \\$HOME \\`x\\` \\\\\\\\\"", Args{"sh", "-c", "echo \"hi\" $HOME `x` \\"}},
        {"app \"\"", Args{"app", ""}},
        {"app \"a\"b\"c\"", Args{"app", "abc"}},
        {"app \"%c\"", Args{"app", "My App"}},
        // string-value escapes come first: \s is a space, four backslashes one literal backslash
        {"app a\\sb", Args{"app", "a", "b"}},
        {"app \"a\\sb\"", Args{"app", "a b"}},
        {"app \"a\\\\\\\\b\"", Args{"app", "a\\b"}},
        {"app \"\\\\$x\"", Args{"app", "$x"}},
        {"app \"a\\tb\"", Args{"app", "a\tb"}},
        // malformed values
        {"app \"open", std::nullopt},
        {"app %x", std::nullopt},
        {"app 50%", std::nullopt},
        {"%U", std::nullopt},
        {"", std::nullopt},
        {"\"\" arg", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(desktop_exec_arguments(c.exec, ctx), c.want) << c.exec;

    // Without an icon %i gives nothing.
    EXPECT_EQ(desktop_exec_arguments("app %i x", {"n", "", "/p"}), (Args{"app", "x"}));
}

TEST(DesktopExec, CommandTextRunsExactlyTheArguments)
{
    // Every argument comes back from /bin/sh -c byte for byte, whatever it holds.
    const Args args{"printf", "<%s>\\n", "plain", "two words", "it's", "$HOME", "`id`", "a;b|c&d", "*", "~",
                    "-x=1", "", "\"q\"", "back\\slash", "new\nline", "#hash", "(paren)", "{brace}"};
    const std::string command = shell_join(args);
    const test::ProcessResult r = test::run_process({"/bin/sh", "-c", command});
    ASSERT_EQ(r.exit_status, 0) << command << "\n" << r.stderr_text;
    std::string want;
    for (std::size_t i = 2; i < args.size(); ++i) want += "<" + args[i] + ">\n";
    EXPECT_EQ(r.stdout_text, want) << command;

    EXPECT_EQ(shell_join({"display", "-nostdin"}), "display -nostdin");
    EXPECT_EQ(shell_join({"app", "--title=My App"}), "app '--title=My App'");
    // A first word that the shell would take as an assignment or a keyword is quoted.
    EXPECT_EQ(shell_join({"A=b", "x"}), "'A=b' x");
    EXPECT_EQ(shell_join({"if", "x"}), "'if' x");
}

TEST(DesktopExec, TerminalWrapsWithDashE)
{
    const DesktopExecContext ctx{"Vim", "vim", "/a/vim.desktop"};
    EXPECT_EQ(desktop_exec_command("vim %F", ctx), "vim");
    EXPECT_EQ(desktop_exec_command("vim %F", ctx, "xterm"), "xterm -e vim");
    EXPECT_EQ(desktop_exec_command("htop --tree", ctx, "my term"), "'my term' -e htop --tree");
    EXPECT_EQ(desktop_exec_command("vim \"", ctx, "xterm"), std::nullopt);

    // $TERMINAL first; else x-terminal-emulator found in PATH; else xterm.
    test::TempDir bin;
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* saved_terminal = std::getenv("TERMINAL");
    const std::string saved_terminal_text = saved_terminal ? saved_terminal : "";
    setenv("PATH", bin.str().c_str(), 1);
    setenv("TERMINAL", "kitty", 1);
    EXPECT_EQ(terminal_program(), "kitty");
    setenv("TERMINAL", "", 1);
    EXPECT_EQ(terminal_program(), "xterm");
    const std::string emulator = bin.str() + "/x-terminal-emulator";
    {
        std::FILE* f = std::fopen(emulator.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_EQ(terminal_program(), "xterm") << "not executable";
    ASSERT_EQ(::chmod(emulator.c_str(), 0755), 0);
    unsetenv("TERMINAL");
    EXPECT_EQ(terminal_program(), "x-terminal-emulator");
    setenv("PATH", saved_path.c_str(), 1);
    if (saved_terminal)
        setenv("TERMINAL", saved_terminal_text.c_str(), 1);
}

}  // namespace
}  // namespace vestrik
