// The five completion scripts: produced by the binary, loaded by the real shells, and
// answering with the commands and options of the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

namespace fs = std::filesystem;
using Result = tavro::test::RunResult;

class Completions : public ::testing::Test {
  protected:
    std::string script(const char* shell) {
        Result r = run({TAVRO_BIN, "completions", shell});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        return r.out;
    }
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = fs::path(dir_.path) / name;
        tavro::test::write_file(p, text);
        return p;
    }
    // args[0] is the program (an absolute path); HOME and cwd are the test's folder.
    Result run(const std::vector<std::string>& args) {
        tavro::test::RunOptions o;
        o.home = dir_.path;
        o.cwd = dir_.path;
        o.program = args[0];
        o.env["TERM"] = "dumb";
        return tavro::test::run_tavro({args.begin() + 1, args.end()}, o);
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    tavro::test::TempDir dir_;
};

TEST_F(Completions, BashLoadsAndCompletesByPosition) {
    fs::path file = write("tavro.bash", script("bash"));
    Result syntax = run({"/usr/bin/bash", "-n", file.string()});
    EXPECT_EQ(syntax.code, 0) << syntax.err;
    Result r =
        run({"/usr/bin/bash", "-c",
             "source " + file.string() +
                 " && complete -p tavro && "
                 "t() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); _tavro; "
                 "echo \"[${COMPREPLY[*]}]\"; }; "
                 "t tavro se; t tavro --json logs ''; t tavro --project p db ''; t tavro logs "
                 "--since 2h st; "
                 "t tavro completions ''; t tavro pg create x --se; t tavro -a; "
                 "t tavro --project = logs st; t tavro --app = ''"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "complete -o bashdefault -o default -F _tavro tavro\n"
              "[secrets]\n"
              "[stats sql help]\n"
              "[create failover list uri attach destroy help]\n"
              "[stats]\n"
              "[bash elvish fish powershell zsh]\n"
              "[--security-group]\n"
              "[-a]\n"
              "[status]\n"
              "[tavro.bash]\n");  // file names for a value (the script is the folder's one file)
}

TEST_F(Completions, ZshParsesRegistersAndDescribes) {
    std::string text = script("zsh");
    EXPECT_TRUE(text.starts_with("#compdef tavro\n"));
    fs::path file = write("_tavro", text);
    Result syntax = run({"/usr/bin/zsh", "-n", file.string()});
    EXPECT_EQ(syntax.code, 0) << syntax.err;
    // Both ways of loading: sourcing after compinit, and autoloading from fpath.
    Result sourced = run({"/usr/bin/zsh", "-fc",
                          "autoload -U compinit && compinit -u -D && source " + file.string() +
                              " && print -r -- $_comps[tavro]"});
    EXPECT_EQ(sourced.out, "_tavro\n") << sourced.err;
    Result autoloaded = run({"/usr/bin/zsh", "-fc",
                             "fpath=(" + dir_.path +
                                 " $fpath); autoload -U compinit && compinit -u -D && "
                                 "autoload -Uz +X _tavro && print -r -- $_comps[tavro]"});
    EXPECT_EQ(autoloaded.out, "_tavro\n") << autoloaded.err;
    // The completion function itself, with the completion system's builtins stood in.
    Result r = run(
        {"/usr/bin/zsh", "-fc",
         "compdef() {}; source " + file.string() +
             "; _describe() { print -rl -- \"${(@P)4}\" }; compadd() { print -rl -- \"${(@P)2}\" };"
             " _files() { print FILES };"
             " t() { words=(\"$@\"); CURRENT=$#words; _tavro | head -n 2; print -- --; };"
             " t tavro ''; t tavro -a web secrets ''; t tavro completions ''; t tavro logs --since "
             "''"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "login:Log in via your identity provider (browser), through the zivazi broker\n"
              "logout:Clear the cached login (best-effort server-side revoke)\n--\n"
              "list:List the app's secret key names (never values)\n"
              "set:Set one or more `KEY=VALUE` secrets (redeploys unless --stage)\n--\n"
              "bash\nelvish\n--\n"
              "FILES\n--\n");
}

TEST_F(Completions, FishLoadsAndCompletes) {
    fs::path file = write("tavro.fish", script("fish"));
    Result syntax = run({"/usr/bin/fish", "--no-execute", file.string()});
    EXPECT_EQ(syntax.code, 0) << syntax.err;
    Result r = run({"/usr/bin/fish", "--no-config", "-c",
                    "source " + file.string() +
                        "; complete -C'tavro se'; complete -C'tavro --json logs --si';"
                        " complete -C'tavro db li'; complete -C'tavro completions z';"
                        " complete -C'tavro pg failover x on --af'"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "secrets\tManage the app's secrets (project secret `app-<name>`)\n"
        "--since\tLower time bound: a duration (`2h`, `30m`, `7d`) or an RFC-3339 instant. Implies "
        "--no-follow\n"
        "list\tList managed databases in this project\n"
        "zsh\n"
        "--after\tHow long the primary must be unreachable before promoting, in seconds (with "
        "`on`)\n");
}

// Elvish's editor module exists only in an interactive shell: drive one through a
// pseudo-terminal, load the script there and call the completer it registered.
TEST_F(Completions, ElvishLoadsInteractivelyAndCompletes) {
    fs::path file = write("tavro.elv", script("elvish"));
    fs::path probe =
        write("probe.elv",
              "use str\n"
              "fn stems {|@w| $edit:completion:arg-completer[tavro] $@w | each {|c| put $c[stem]} "
              "| str:join ' ' }\n"
              "echo 'R1:'(stems tavro db '')\n"
              "echo 'R2:'(stems tavro --json logs --since 1h st)\n"
              "echo 'R3:'(stems tavro completions '')\n"
              "echo 'R4:'(stems tavro --project '')\n");
    fs::path driver = write("drive.py", R"(import os, pty, select, sys, time
pid, fd = pty.fork()
if pid == 0:
    home = sys.argv[1]
    os.execvp('elvish', ['elvish', '-norc', '-db', home + '/db', '-sock', home + '/sock'])
out = b''
def pump(until):
    global out
    end = time.time() + 10
    while time.time() < end and until not in out:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                out += os.read(fd, 65536)
            except OSError:
                return
pump(b'\x1b[?2004h')
for f in sys.argv[2:]:
    # The marker is computed, so the echoed command line never matches it.
    os.write(fd, ('eval (slurp < %s); echo DONE-(put %s)\r' % (f, os.path.basename(f))).encode())
    pump(('DONE-' + os.path.basename(f) + '\r\n').encode())
os.write(fd, b'exit\r')
for _ in range(100):
    if os.waitpid(pid, os.WNOHANG)[0] == pid:
        break
    time.sleep(0.05)
else:
    os.kill(pid, 9)
    os.waitpid(pid, 0)
sys.stdout.write(out.decode(errors='replace'))
)");
    Result r = run({"/usr/bin/python3", driver.string(), dir_.path, file.string(), probe.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(has(r.out, "Exception")) << r.out;
    EXPECT_FALSE(has(r.out, "rror")) << r.out;
    EXPECT_TRUE(has(r.out, "R1:create failover list uri attach destroy help --json")) << r.out;
    EXPECT_TRUE(has(r.out, "R2:stats sql help --follow -f --no-follow --since")) << r.out;
    EXPECT_TRUE(has(r.out, "R3:bash elvish fish powershell zsh --json")) << r.out;
    // After an option that takes a value, file names are offered.
    EXPECT_TRUE(has(r.out, "R4:") && has(r.out, " probe.elv ") && has(r.out, " tavro.elv"))
        << r.out;
}

// No PowerShell here: check that the script registers a native completer and names
// every command path, sub-command and option of the tree.
TEST_F(Completions, PowerShellListsTheWholeTree) {
    std::string text = script("powershell");
    EXPECT_TRUE(
        has(text, "Register-ArgumentCompleter -Native -CommandName 'tavro' -ScriptBlock {\n"));
    for (const char* node :
         {"'tavro'", "'tavro__logs'", "'tavro__logs__stats'", "'tavro__logs__sql'",
          "'tavro__secrets__set'", "'tavro__pg__create'", "'tavro__credential-helper'",
          "'tavro__completions'", "'tavro__projects__use'"}) {
        EXPECT_TRUE(has(text, std::string("        ") + node + " {\n")) << node;
    }
    for (const char* word : {"login",
                             "configure-docker",
                             "logs",
                             "secrets",
                             "domains",
                             "projects",
                             "pg",
                             "upgrade",
                             "completions",
                             "skill",
                             "stats",
                             "sql",
                             "failover",
                             "--json",
                             "--api",
                             "--project",
                             "--app",
                             "-a",
                             "--no-follow",
                             "--security-group",
                             "--failover-after",
                             "--stage",
                             "--buckets",
                             "--check",
                             "--install",
                             "bash",
                             "elvish",
                             "powershell"}) {
        EXPECT_TRUE(
            has(text, std::string("[CompletionResult]::new('") + word + "', '" + word + "'"))
            << word;
    }
    EXPECT_TRUE(has(text, "'tavro:db' = 'tavro__pg'"));
    EXPECT_TRUE(has(text, "'tavro__logs:--since' = $true"));
    EXPECT_TRUE(has(text, "'The app''s logs — tail by default"));
    EXPECT_FALSE(has(text, "new('credential-helper'"));
}

TEST_F(Completions, JsonModeAppendsTheEnvelopeWithTheShellTitle) {
    const std::pair<const char*, const char*> shells[] = {{"bash", "Bash"},
                                                          {"elvish", "Elvish"},
                                                          {"fish", "Fish"},
                                                          {"powershell", "PowerShell"},
                                                          {"zsh", "Zsh"}};
    for (auto [shell, title] : shells) {
        std::string plain = script(shell);
        Result r = run({TAVRO_BIN, "completions", shell, "--json"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, plain + "{\"command\":\"completions\",\"data\":{\"shell\":\"" + title +
                             "\"},\"ok\":true}\n");
    }
}

}  // namespace
