// The five completion scripts: produced by the binary, loaded by the real shells, and
// answering with the commands and options of the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

namespace fs = std::filesystem;
using Result = tavro::test::RunResult;

// What both shell drivers below start with (Python): start(argv) runs a program on a
// pseudo-terminal; pump(done, wait) reads what it writes into `out` until done() holds or
// 10 s pass; finish(keys) types the keys that end it and waits for it (killing it after
// 5 s).
constexpr const char* kPtyDriver = R"(import os, pty, select, sys, time
out = b''
def start(argv):
    global pid, fd
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(argv[0], argv)
def pump(done, wait):
    global out
    end = time.time() + 10
    while time.time() < end and not done():
        r, _, _ = select.select([fd], [], [], wait)
        if r:
            try:
                out += os.read(fd, 65536)
            except OSError:
                return
def finish(keys):
    os.write(fd, keys)
    for _ in range(100):
        if os.waitpid(pid, os.WNOHANG)[0] == pid:
            break
        time.sleep(0.05)
    else:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
)";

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
    // args[0] is the program (an absolute path); HOME is the test's folder, and so is the
    // working folder unless `cwd` names another.
    Result run(const std::vector<std::string>& args, const std::string& cwd = "",
               const std::map<std::string, std::string>& env = {},
               std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        tavro::test::RunOptions o;
        o.limit = limit;
        o.home = dir_.path;
        o.cwd = cwd.empty() ? dir_.path : cwd;
        o.program = args[0];
        o.env["TERM"] = "dumb";
        for (const auto& [name, value] : env) o.env[name] = value;
        return tavro::test::run_tavro({args.begin() + 1, args.end()}, o);
    }
    // Elvish's editor module exists only in an interactive shell: runs one through a
    // pseudo-terminal (in folder `cwd`) that evaluates each file in turn.
    Result elvish(const std::vector<fs::path>& files, const std::string& cwd = "") {
        fs::path driver = write("drive.py", std::string(kPtyDriver) + R"(home = sys.argv[1]
start(['elvish', '-norc', '-db', home + '/db', '-sock', home + '/sock'])
pump(lambda: b'\x1b[?2004h' in out, 0.05)
for f in sys.argv[2:]:
    # The marker is computed, so the echoed command line never matches it.
    os.write(fd, ('eval (slurp < %s); echo DONE-(put %s)\r' % (f, os.path.basename(f))).encode())
    done = ('DONE-' + os.path.basename(f) + '\r\n').encode()
    pump(lambda: done in out, 0.05)
finish(b'exit\r')
sys.stdout.write(out.decode(errors='replace'))
)");
        std::vector<std::string> args = {"/usr/bin/python3", driver.string(), dir_.path};
        for (const auto& f : files) args.push_back(f.string());
        return run(args, cwd);
    }
    // A real interactive shell through a pseudo-terminal (in folder `cwd`, with `env`
    // added): `shell` is its command line, whose start-up file sets the prompt to
    // "READY> " and records a line per completion or run in the file `log`. Types each
    // of `keys` at the prompt and waits until the log has one more line, then returns
    // the log.
    Result shell_session(const std::vector<std::string>& shell,
                         const std::vector<std::string>& keys, const std::string& cwd,
                         const std::map<std::string, std::string>& env = {}) {
        fs::path driver = write("drive_shell.py",
                                std::string(kPtyDriver) + R"(log, n = sys.argv[1], int(sys.argv[2])
start(sys.argv[3:3 + n])
typed = sys.argv[3 + n:]
def logged():
    try:
        with open(log) as f:
            return f.read().count('\n')
    except FileNotFoundError:
        return 0
pump(lambda: b'READY> ' in out, 0.02)
for n, keys in enumerate(typed, 1):
    os.write(fd, keys.encode())
    pump(lambda: logged() >= n, 0.02)
finish(b'\x05\x15exit\r')
if logged() < len(typed):
    sys.stdout.write(out.decode(errors='replace'))
with open(log) as f:
    sys.stdout.write(f.read())
)");
        std::vector<std::string> args = {"/usr/bin/python3", driver.string(), log(),
                                         std::to_string(shell.size())};
        args.insert(args.end(), shell.begin(), shell.end());
        args.insert(args.end(), keys.begin(), keys.end());
        // A line that is never recorded costs the driver 10 s; the table's sessions type
        // over a hundred lines.
        return run(args, cwd, env, std::chrono::seconds(50));
    }
    // A real interactive bash started with `rc` as its start-up file.
    Result bash_session(const std::string& rc, const std::vector<std::string>& keys,
                        const std::string& cwd) {
        return shell_session(
            {"bash", "--noprofile", "--rcfile", write("rc.bash", rc).string(), "-i"}, keys, cwd);
    }
    // In a real interactive bash whose start-up file ends with `setup`: types each
    // case's keys (Tab and Enter among them) and expects the words each line ran with.
    void expect_bash_runs(const std::string& setup,
                          const std::vector<std::pair<std::string, std::string>>& cases) {
        fs::path file = write("tavro.bash", script("bash"));
        std::string rc = "PS1='READY> '\nsource " + file.string() +
                         "\ntavro() { echo \"RAN:$*\" >> " + log() + "; }\n" + setup;
        expect_runs({"bash", "--noprofile", "--rcfile", write("rc.bash", rc).string(), "-i"}, {},
                    cases);
    }
    // The same in a real interactive zsh, fish or elvish, the script loaded as the README
    // says and `tavro` a function that records the words it ran with.
    void expect_zsh_runs(const std::vector<std::pair<std::string, std::string>>& cases) {
        const fs::path dotdir = zsh_dotdir("tavro() { print -r -- \"RAN:$*\" >> " + log() + " }\n");
        expect_runs({"zsh", "-d", "-i"}, {{"ZDOTDIR", dotdir.string()}}, cases);
    }
    // A ZDOTDIR whose .zshrc loads the completion system with the script as the README
    // says, then runs `rest`.
    fs::path zsh_dotdir(const std::string& rest) {
        fs::path functions = fs::path(dir_.path) / "functions";
        tavro::test::write_file(functions / "_tavro", script("zsh"));
        fs::path dotdir = fs::path(dir_.path) / "zdot";
        tavro::test::write_file(dotdir / ".zshrc",
                                "PS1='READY> '\nfpath=(" + functions.string() +
                                    " $fpath)\nautoload -U compinit && compinit -u -D\n" + rest);
        return dotdir;
    }
    void expect_fish_runs(const std::vector<std::pair<std::string, std::string>>& cases) {
        fs::path file = write("tavro.fish", script("fish"));
        expect_runs({"fish", "--no-config", "-C",
                     "source " + file.string() +
                         "; function fish_prompt; echo -n 'READY> '; end"
                         "; function tavro; echo \"RAN:$argv\" >> " +
                         log() + "; end"},
                    {}, cases);
    }
    void expect_elvish_runs(const std::vector<std::pair<std::string, std::string>>& cases) {
        fs::path file = write("tavro.elv", script("elvish"));
        fs::path rc = write("rc.elv", "use str\neval (slurp < " + file.string() +
                                          ")\nset edit:prompt = { put 'READY> ' }\n"
                                          "set edit:rprompt = { put '' }\n"
                                          "fn tavro {|@a| echo 'RAN:'(str:join ' ' $a) >> " +
                                          log() + " }\n");
        expect_runs(
            {"elvish", "-rc", rc.string(), "-db", dir_.path + "/db", "-sock", dir_.path + "/sock"},
            {}, cases);
    }
    void expect_runs(const std::vector<std::string>& shell,
                     const std::map<std::string, std::string>& env,
                     const std::vector<std::pair<std::string, std::string>>& cases) {
        fs::path work = fs::path(dir_.path) / "work";
        tavro::test::write_file(work / "afile", "");
        fs::remove(log());
        std::vector<std::string> keys;
        std::string expect;
        for (const auto& [typed, ran] : cases) {
            keys.push_back("\x05\x15" + typed);
            expect += "RAN:" + ran + "\n";
        }
        Result r = shell_session(shell, keys, work.string(), env);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, expect) << shell[0];
    }
    // `keys` typed `n` times (the cursor moved back over what follows it).
    static std::string times(int n, const char* keys) {
        std::string s;
        while (n-- > 0) s += keys;
        return s;
    }
    // The file the shell sessions record in.
    std::string log() const { return (fs::path(dir_.path) / "shell.log").string(); }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    tavro::test::TempDir dir_;
};

TEST_F(Completions, BashLoadsAndRegisters) {
    fs::path file = write("tavro.bash", script("bash"));
    Result syntax = run({"/usr/bin/bash", "-n", file.string()});
    EXPECT_EQ(syntax.code, 0) << syntax.err;
    Result r = run({"/usr/bin/bash", "-c", "source " + file.string() + " && complete -p tavro"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "complete -o bashdefault -o default -F _tavro tavro\n");
}

// What bash makes of the line once Tab is pressed, in a real interactive bash: the line
// is then run, and `tavro`, a shell function there, records the words it got. bash
// passes the function words split at ":" and "=" too, quotes kept; the cursor need not
// be at the end of the line.
TEST_F(Completions, BashInsertsWhatItOffers) {
    expect_bash_runs(
        "", {
                {"tavro deploy --image nginx:1.27 --de\t\r", "deploy --image nginx:1.27 --detach"},
                {"tavro --api http://127.0.0.1:8080 dep\t\r", "--api http://127.0.0.1:8080 deploy"},
                {"tavro logs -q status=500 --no-f\t\r", "logs -q status=500 --no-follow"},
                {"tavro --project=p logs st\t\r", "--project=p logs stats"},
                {"tavro deploy '--de\t\r", "deploy --detach"},
                {"tavro \"comp\"le\t\r", "completions"},
                {"tavro dep --json\x02\x02\x02\x02\x02\x02\x02\t\r", "deploy --json"},
                {"tavro pg create x --se\t\r", "pg create x --security-group"},
                // File names where a value may be any text: bash completes the part after a
                // ":" or "=" itself.
                {"tavro --api x:af\t\r", "--api x:afile"},
                {"tavro --api=af\t\r", "--api=afile"},
                {"tavro -a=af\t\r", "-a=afile"},
                // Nothing where the parser accepts nothing: a number, a refused line.
                {"tavro rollback --to \t\r", "rollback --to"},
                {"tavro rollback --to=\t\r", "rollback --to="},
                {"tavro status --help=x \t\r", "status --help=x"},
                {"tavro completions Bash --\t\r", "completions Bash --"},
                // A word the shell expands later, a redirection: the words after them complete.
                {"tavro rollback --to $((1+1)) --js\t\r", "rollback --to 2 --json"},
                {"tavro status 2>/dev/null --j\t\r", "status --json"},
                // Quoted, "$" is plain text: the parser refuses the number.
                {"tavro rollback --to '$N' --js\t\r", "rollback --to $N --js"},
                // bash's own word at the cursor takes in the blank after "$'a\\'" (and the
                // text from a quote in a backquote): bash would replace all of it, so
                // nothing is offered.
                {"tavro deploy --image $'a\\\\' --de\t\r", "deploy --image a\\ --de"},
                {"tavro --api $'x\\\\' dep\t\r", "--api x\\ dep"},
                {"tavro secrets set $'A=\\\\' --st\t\r", "secrets set A=\\ --st"},
                {"tavro secrets set A=\"`echo '\"'`\" --st\t\r", "secrets set A=\" --st"},
                // Nor where readline, which knows no "$'...'", would add a closing quote.
                {"tavro deploy --image $'a\\'b' --de\t\r", "deploy --image a'b --de"},
                // An option typed after the cursor is not offered again.
                {"tavro rollback --to 5 --js --json" + times(7, "\x02") + "\t\r",
                 "rollback --to 5 --js --json"},
                {"tavro deploy --de --image x --detach" + times(21, "\x02") + "\t\r",
                 "deploy --de --image x --detach"},
            });
}

// The same through the other shells' own editors: Tab where a quoted "$" stands before
// the cursor, or an option after it (fish hands a completion only the text up to the
// cursor: its script cannot know the words after it).
TEST_F(Completions, ZshInsertsWhatItOffers) {
    expect_zsh_runs({
        {"tavro rollback --to '$N' --js\t\r", "rollback --to $N --js"},
        {"tavro completions '$S' --js\t\r", "completions $S --js"},
        {"tavro rollback --to \"$N\" --js\t\r", "rollback --to  --json"},
        {"tavro rollback --to 5 --js --json" + times(7, "\x02") + "\t\r",
         "rollback --to 5 --js --json"},
        {"tavro deploy --image $'a\\'b' --de\t\r", "deploy --image a'b --detach"},
        {"tavro deploy --image $'a\\\\' --de\t\r", "deploy --image a\\ --detach"},
    });
}

TEST_F(Completions, FishInsertsWhatItOffers) {
    expect_fish_runs({
        {"tavro rollback --to '$N' --js\t\r", "rollback --to $N --js"},
        {"tavro rollback --to \"(echo 5)\" --js\t\r", "rollback --to (echo 5) --js"},
        {"tavro rollback --to \"$(echo 5)\" --js\t\r", "rollback --to 5 --json"},
    });
}

// Elvish's editor hands a quoted word over as its value, "$" and "(" plain text, and
// leaves out a word that holds a variable or an output capture.
TEST_F(Completions, ElvishInsertsWhatItOffers) {
    expect_elvish_runs({
        {"tavro rollback --to '$N' --js\t\r", "rollback --to $N --js"},
        {"tavro completions \"(1)\" --js\t\r", "completions (1) --js"},
        {"tavro rollback --to 5 --js --json" + times(7, "\x1b[D") + "\t\r",
         "rollback --to 5 --js --json"},
    });
}

// A user may add "-" to COMP_WORDBREAKS: bash then replaces only the text after the
// last "-" of the word, so a candidate must not bring back what stays before it.
TEST_F(Completions, BashInsertsWhatItOffersWhereADashBreaksWords) {
    expect_bash_runs(
        "COMP_WORDBREAKS=$COMP_WORDBREAKS-\n",
        {
            {"tavro deploy --image nginx:1.27 --de\t\r", "deploy --image nginx:1.27 --detach"},
            {"tavro deploy --de\t\r", "deploy --detach"},
            {"tavro deploy -\t-i\t\r", "deploy --image"},
            {"tavro configure-d\t\r", "configure-docker"},
            {"tavro deploy '--de\t\r", "deploy --detach"},
            {"tavro deploy \\--de\t\r", "deploy --detach"},
            {"tavro dep --json\x02\x02\x02\x02\x02\x02\x02\t\r", "deploy --json"},
            {"tavro --api x:af\t\r", "--api x:afile"},
            {"tavro completions b\t\r", "completions bash"},
        });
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
    Result r = elvish({file, probe});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(has(r.out, "Exception")) << r.out;
    EXPECT_FALSE(has(r.out, "rror")) << r.out;
    EXPECT_TRUE(has(r.out, "R1:create failover list uri attach destroy help --json")) << r.out;
    EXPECT_TRUE(has(r.out, "R2:stats sql help --follow -f --no-follow --until")) << r.out;
    EXPECT_TRUE(has(r.out, "R3:bash elvish fish powershell zsh --json")) << r.out;
    // After an option that takes a value, file names are offered.
    EXPECT_TRUE(has(r.out, "R4:") && has(r.out, " probe.elv ") && has(r.out, " tavro.elv"))
        << r.out;
}

// One table of command lines, completed in every shell that is installed: the candidates
// are the words the parser accepts at the cursor, nothing else. The last word is the one
// being completed; a word between single quotes is typed so, and the parser gets what is
// inside. The working folder holds one file, "afile": it shows where a shell offers file
// names (any word is accepted there). A line in the syntax of some shells only, or that
// only a shell's own editor hands over as it is (elvish's is not driven here), names the
// shells it is typed into.
struct Offer {
    std::vector<std::string> words;
    const char* expect;  // sorted, space-separated
    const char* shells = "bash zsh fish elvish";
};
constexpr const char* kPosixShells = "bash zsh fish";
const Offer kOffers[] = {
    // A restricted positional offers its values while it is unfilled, also after "--".
    {{"tavro", "completions", ""}, "bash elvish fish powershell zsh"},
    {{"tavro", "completions", "bash", ""}, ""},
    {{"tavro", "completions", "--", ""}, "bash elvish fish powershell zsh"},
    // An option given once is not offered again, in either form, global ones included.
    {{"tavro", "deploy", "--de"}, "--detach"},
    {{"tavro", "deploy", "--detach", "--de"}, ""},
    {{"tavro", "--json", "deploy", "--js"}, ""},
    {{"tavro", "-a", "web", "deploy", "--ap"}, "--api"},
    {{"tavro", "logs", "-fq", "x", "--fo"}, ""},
    {{"tavro", "logs", "-fq", "x", "stats", "--q"}, ""},
    {{"tavro", "pg", "create", "db1", "--security-group", "a", "--sec"}, "--security-group"},
    // Nor one that conflicts with an option given, either way round.
    {{"tavro", "logs", "--since", "1h", "--no-f"}, "--no-follow"},
    {{"tavro", "logs", "-f", "--no-f"}, ""},
    {{"tavro", "logs", "--no-follow", "--fo"}, ""},
    {{"tavro", "logs", "--all", "--pla"}, ""},
    {{"tavro", "logs", "--platform", "stats", "--al"}, ""},
    // Every word after the command of `run` is the command's own.
    {{"tavro", "run", "--im"}, "--image"},
    {{"tavro", "run", "echo", "--"}, ""},
    {{"tavro", "run", "echo", ""}, "afile"},
    {{"tavro", "run", "--image", "i", "sh", "-c", ""}, "afile"},
    {{"tavro", "run", "--rm", "--js"}, ""},
    {{"tavro", "run", "--", ""}, "afile"},
    // After "--" only positionals: none at the root.
    {{"tavro", "--", ""}, ""},
    {{"tavro", "--", "dep"}, ""},
    {{"tavro", "logs", "--", "st"}, ""},
    // The help command takes command names only.
    {{"tavro", "help", "lo"}, "login logout logs"},
    {{"tavro", "help", "--j"}, ""},
    {{"tavro", "help", "db", ""}, "attach create destroy failover help list uri"},
    {{"tavro", "help", "status", ""}, ""},
    // Commands, free positionals, option values, a refused line.
    {{"tavro", "db", "li"}, "list"},
    {{"tavro", "status", ""}, ""},
    {{"tavro", "pg", "create", ""}, "afile"},
    {{"tavro", "pg", "create", "db1", ""}, ""},
    {{"tavro", "--api", ""}, "afile"},
    {{"tavro", "--api", "--json", "completions", ""}, ""},
    {{"tavro", "--api", "-", "completions", ""}, "bash elvish fish powershell zsh"},
    {{"tavro", "--api=-x", "completions", ""}, "bash elvish fish powershell zsh"},
    {{"tavro", "Logs", ""}, ""},
    // Values holding ":" or "=" (bash splits its words there).
    {{"tavro", "deploy", "--image", "nginx:1.27", "--de"}, "--detach"},
    {{"tavro", "--api", "http://127.0.0.1:8080", "dep"}, "deploy"},
    {{"tavro", "logs", "--since", "2024-01-01T00:00:00Z", "--no-f"}, "--no-follow"},
    {{"tavro", "logs", "-q", "status=500", "--no-f"}, "--no-follow"},
    {{"tavro", "configure-docker", "--registry", "localhost:5000", "--"},
     "--api --app --help --json --project"},
    {{"tavro", "--api=https://api.example", "deploy", "--"},
     "--app --detach --help --image --json --project --timeout"},
    // A refused word ends the offers: a flag or help given a value, a value not among
    // the positional's.
    {{"tavro", "secrets", "set", "--json=1", "--"}, ""},
    {{"tavro", "status", "--help=x", ""}, ""},
    {{"tavro", "completions", "Bash", "--"}, ""},
    // A quoted word is what its quotes hold.
    {{"tavro", "completions", "'bash'", "--js"}, "--json"},
    // Short forms join only where the parser accepts them.
    {{"tavro", "sizes", "-f"}, ""},
    {{"tavro", "logs", "-f"}, "-f"},
    // Nothing to offer for a number, whatever the kind or form.
    {{"tavro", "rollback", "--to", ""}, ""},
    {{"tavro", "logs", "--limit", ""}, ""},
    {{"tavro", "logs", "stats", "--buckets", ""}, ""},
    {{"tavro", "pg", "failover", "x", "on", "--after", ""}, ""},
    // A number the parser refuses ends the offers, in a word of its own or after "=":
    // digits only after an optional sign ("-" for a signed kind only), within the range
    // of the kind whatever the leading zeros.
    {{"tavro", "rollback", "--to", "x", "--js"}, ""},
    {{"tavro", "rollback", "--to=x", "--js"}, ""},
    {{"tavro", "rollback", "--to", "1e3", "--js"}, ""},
    {{"tavro", "rollback", "--to", "0x10", "--js"}, ""},
    {{"tavro", "rollback", "--to", "' 1'", "--js"}, ""},
    {{"tavro", "rollback", "--to", "''", "--js"}, ""},
    {{"tavro", "rollback", "--to=", "--js"}, ""},
    {{"tavro", "rollback", "--to", "-", "--js"}, ""},
    {{"tavro", "rollback", "--to=+", "--js"}, ""},
    {{"tavro", "rollback", "--to=+-5", "--js"}, ""},
    {{"tavro", "rollback", "--to", "9223372036854775808", "--js"}, ""},
    {{"tavro", "rollback", "--to", "9999999999999999999", "--js"}, ""},
    {{"tavro", "rollback", "--to", "10000000000000000000", "--js"}, ""},
    {{"tavro", "rollback", "--to", "00009223372036854775808", "--js"}, ""},
    {{"tavro", "rollback", "--to=-9223372036854775809", "--js"}, ""},
    {{"tavro", "scale", "--replicas", "1.5", "--js"}, ""},
    {{"tavro", "logs", "--limit", "99999999999999999999", "--no-f"}, ""},
    {{"tavro", "pg", "failover", "x", "on", "--after=-1", "--js"}, ""},
    {{"tavro", "pg", "failover", "x", "on", "--after=-0", "--js"}, ""},
    {{"tavro", "pg", "failover", "x", "on", "--after", "18446744073709551616", "--js"}, ""},
    {{"tavro", "pg", "create", "d", "--failover-after", "99999999999999999999", "--js"}, ""},
    {{"tavro", "logs", "stats", "--buckets", "18446744073709551616", "--sin"}, ""},
    // The numbers it accepts let the offers go on, the extremes of each kind included.
    {{"tavro", "rollback", "--to", "010", "--js"}, "--json"},
    {{"tavro", "rollback", "--to", "+5", "--js"}, "--json"},
    {{"tavro", "rollback", "--to", "'5'", "--js"}, "--json"},
    {{"tavro", "rollback", "--to=-5", "--js"}, "--json"},
    {{"tavro", "rollback", "--to", "000", "--js"}, "--json"},
    {{"tavro", "scale", "--replicas", "99", "--js"}, "--json"},
    {{"tavro", "rollback", "--to", "9223372036854775807", "--js"}, "--json"},
    {{"tavro", "rollback", "--to", "00009223372036854775807", "--js"}, "--json"},
    {{"tavro", "rollback", "--to=-9223372036854775808", "--js"}, "--json"},
    {{"tavro", "pg", "failover", "x", "on", "--after", "18446744073709551615", "--js"}, "--json"},
    {{"tavro", "pg", "failover", "x", "on", "--after=+0", "--js"}, "--json"},
    {{"tavro", "logs", "stats", "--buckets", "18446744073709551615", "--sin"}, "--since"},
    // A word holding an expansion is expanded only when the line runs, so it passes as a
    // number or as one of the values. (Elvish's editor leaves such a word out.)
    {{"tavro", "rollback", "--to", "$N", "--js"}, "--json", kPosixShells},
    {{"tavro", "rollback", "--to", "\"$N\"", "--js"}, "--json", kPosixShells},
    {{"tavro", "rollback", "--to=$N", "--js"}, "--json", kPosixShells},
    {{"tavro", "rollback", "--to", "$(cat n)", "--js"}, "--json", kPosixShells},
    {{"tavro", "rollback", "--to", "$((N + 1))", "--js"}, "--json", kPosixShells},
    {{"tavro", "pg", "failover", "x", "on", "--after", "$N", "--js"}, "--json", kPosixShells},
    {{"tavro", "completions", "$S", "--js"}, "--json", kPosixShells},
    {{"tavro", "completions", "$'bash'", "--js"}, "--json", kPosixShells},
    {{"tavro", "--api", "$(cat url.txt)", "dep"}, "deploy"},
    {{"tavro", "--api", "\"$(cat 'my url')\"", "dep"}, "deploy", kPosixShells},
    {{"tavro", "rollback", "--to", "\"$(echo 5)\"", "--js"}, "--json", kPosixShells},
    // (bash looks for the start of the command at a backquote or an "&" before the
    // cursor, so it never asks tavro's completion about such a line.)
    {{"tavro", "rollback", "--to", "`cat n`", "--js"}, "--json", "zsh"},
    {{"tavro", "rollback", "--to", "(cat n)", "--js"}, "--json", "fish"},
    {{"tavro", "completions", "(echo bash)", "--js"}, "--json", "fish"},
    // Still refused without one.
    {{"tavro", "rollback", "--to", "N", "--js"}, ""},
    // Quoted or escaped, "$", "(" and "`" are plain text, the word the parser gets as
    // typed: refused as a number or value. Between double quotes "(" is plain text in
    // every shell (fish expands "$(...)" there, not "(...)"). Elvish hands the completion
    // a quoted word as its value.
    {{"tavro", "rollback", "--to", "'$N'", "--js"}, ""},
    {{"tavro", "rollback", "--to", "\"\\$N\"", "--js"}, "", kPosixShells},
    {{"tavro", "rollback", "--to", "\\$N", "--js"}, "", kPosixShells},
    {{"tavro", "rollback", "--to", "'(1)'", "--js"}, ""},
    {{"tavro", "rollback", "--to", "\"(1)\"", "--js"}, "", kPosixShells},
    {{"tavro", "rollback", "--to", "\\(1\\)", "--js"}, "", kPosixShells},
    {{"tavro", "rollback", "--to", "'$((1))'", "--js"}, ""},
    {{"tavro", "rollback", "--to", "\"(echo 5)\"", "--js"}, "", kPosixShells},
    {{"tavro", "rollback", "--to", "'`cat n`'", "--js"}, "", "zsh fish elvish"},
    {{"tavro", "rollback", "--to=\\$N", "--js"}, "", kPosixShells},
    {{"tavro", "completions", "'$S'", "--js"}, ""},
    {{"tavro", "completions", "\"(bash)\"", "--js"}, "", kPosixShells},
    {{"tavro", "rollback", "--to", "$N", "--js"}, "", "elvish"},
    {{"tavro", "completions", "(echo bash)", "--js"}, "", "elvish"},
    // bash's own word at the cursor takes in the blank after "$'a\\'" (and the text from
    // a quote in a backquote on): it would replace all of it, so bash offers nothing
    // there. Nor after "$'a\'b'", where readline, which knows no "$'...'", would add a
    // closing quote. zsh reads such words right.
    {{"tavro", "deploy", "--image", "$'a\\\\'", "--de"}, "", "bash"},
    {{"tavro", "deploy", "--image", "$'a\\\\'", "--de"}, "--detach", "zsh"},
    {{"tavro", "--api", "$'x\\\\'", "dep"}, "", "bash"},
    {{"tavro", "--api", "$'x\\\\'", "dep"}, "deploy", "zsh"},
    {{"tavro", "secrets", "set", "$'A=\\\\'", "--st"}, "", "bash"},
    {{"tavro", "secrets", "set", "$'A=\\\\'", "--st"}, "--stage", "zsh"},
    {{"tavro", "secrets", "set", "A=\"`echo '\"'`\"", "--st"}, "", "bash"},
    {{"tavro", "secrets", "set", "A=\"`echo '\"'`\"", "--st"}, "--stage", "zsh"},
    {{"tavro", "deploy", "--image", "$'a\\'b'", "--de"}, "", "bash"},
    {{"tavro", "deploy", "--image", "$'a\\'b'", "--de"}, "--detach", "zsh"},
    // Neither file names nor any other word where the parser refuses the word at the
    // cursor or wants a number, whatever the form of the option.
    {{"tavro", "logs", "sql", "--limit", "a"}, ""},
    {{"tavro", "pg", "create", "--failover-after", "a"}, ""},
    {{"tavro", "pg", "failover", "--after", ""}, ""},
    {{"tavro", "completions", "--bogus", "z"}, ""},
    {{"tavro", "secrets", "set", "--stage=1", "a"}, ""},
    {{"tavro", "rollback", "--to="}, ""},
    {{"tavro", "init", "--port="}, ""},
    {{"tavro", "scale", "--replicas="}, ""},
    {{"tavro", "logs", "--limit="}, ""},
    {{"tavro", "logs", "stats", "--buckets="}, ""},
    {{"tavro", "pg", "create", "d", "--failover-after="}, ""},
    {{"tavro", "pg", "failover", "x", "on", "--after="}, ""},
    // After "--name=" the value, as after "--name" (fish and elvish show the whole word;
    // fish knows "-a" as a word, not as an option, and has no value for "-a=").
    {{"tavro", "--api=af"}, "afile", "bash zsh"},
    {{"tavro", "--api=af"}, "--api=afile", "fish elvish"},
    {{"tavro", "-a=af"}, "afile", "bash zsh"},
    {{"tavro", "-a=af"}, "-a=afile", "elvish"},
    {{"tavro", "deploy", "--image=af"}, "afile", "bash zsh"},
    {{"tavro", "deploy", "--image=af"}, "--image=afile", "fish elvish"},
    {{"tavro", "--json=a"}, ""},
    // An option typed with a quote or a backslash.
    {{"tavro", "deploy", "'--de"}, "--detach", kPosixShells},
    {{"tavro", "deploy", "\"--de"}, "--detach", kPosixShells},
    {{"tavro", "deploy", "\\--de"}, "--detach", kPosixShells},
    {{"tavro", "deploy", "--d'e'"}, "--detach", kPosixShells},
    // A redirection is no word of the command line; its target is a file name.
    {{"tavro", "status", ">out", "--j"}, "--json", kPosixShells},
    {{"tavro", "status", "2>/dev/null", "--j"}, "--json", kPosixShells},
    {{"tavro", "status", ">", "out", "--j"}, "--json", kPosixShells},
    {{"tavro", "status", "<in", "--j"}, "--json", kPosixShells},
    {{"tavro", "status", "&>x", "--j"}, "--json", "zsh fish"},
    {{"tavro", "status", ">>x", "--j"}, "--json", kPosixShells},
    {{"tavro", "status", "2>&1", "--j"}, "--json", "zsh fish"},
    {{"tavro", "rollback", "--to", "5", ">out", "--js"}, "--json", kPosixShells},
    {{"tavro", "completions", ">out", "b"}, "bash", kPosixShells},
    {{"tavro", "status", ">af"}, "afile", kPosixShells},
    {{"tavro", "status", ">", "af"}, "afile", kPosixShells},
};

class CompletionsOffer : public Completions {
  protected:
    // The folder the shells complete in, holding only "afile".
    std::string folder() {
        fs::path p = fs::path(dir_.path) / "work";
        tavro::test::write_file(p / "afile", "");
        return p.string();
    }
    // One line per case of the table, as the shell printed it.
    static std::vector<std::string> lines(const std::string& out, const char* tag) {
        std::vector<std::string> got;
        std::size_t at = 0;
        while ((at = out.find(tag, at)) != std::string::npos) {
            at += std::string(tag).size();
            std::size_t end = out.find_first_of("\r\n", at);
            got.push_back(out.substr(at, end - at));
        }
        return got;
    }
    // The line as typed at a prompt.
    static std::string typed_line(const std::vector<std::string>& words) {
        std::string s;
        for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
        return s;
    }
    // The line between single quotes for fish, which escapes a quote or a backslash
    // there with a backslash.
    static std::string quoted_line(const std::vector<std::string>& words) {
        std::string s = "'";
        for (char c : typed_line(words)) {
            if (c == '\'' || c == '\\') s += '\\';
            s += c;
        }
        return s + "'";
    }
    // The words the parser gets, each between single quotes.
    static std::string quoted_words(const std::vector<std::string>& words) {
        std::string s;
        for (const auto& w : words) s += " '" + unquoted(w) + "'";
        return s;
    }
    static std::string unquoted(const std::string& w) {
        return w.size() >= 2 && w.front() == '\'' && w.back() == '\'' ? w.substr(1, w.size() - 2)
                                                                      : w;
    }
    // The rows of the table typed into `shell`.
    static std::vector<const Offer*> rows(const char* shell) {
        std::vector<const Offer*> out;
        for (const auto& c : kOffers) {
            std::string shells = std::string(" ") + c.shells + " ";
            if (has(shells, std::string(" ") + shell + " ")) out.push_back(&c);
        }
        return out;
    }
    void expect_table(const std::vector<std::string>& got, const char* shell) {
        std::vector<const Offer*> want = rows(shell);
        ASSERT_EQ(got.size(), want.size()) << shell;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], want[i]->expect) << shell << ":" << quoted_words(want[i]->words);
    }
};

// Each line is typed into a real interactive bash and completed with Tab, so the
// function sees the words and the line exactly as bash passes them.
TEST_F(CompletionsOffer, BashOffersWhatTheParserAccepts) {
    fs::path file = write("tavro.bash", script("bash"));
    // The script's own registration, its function wrapped to record the candidates.
    // Without candidates bash falls back to file names unless the function turned that
    // default off: the wrapped compopt records it.
    std::string rc =
        "PS1='READY> '\nsource " + file.string() +
        "\ncompopt() { [[ $* == *'+o default'* ]] && nofiles=1; builtin compopt \"$@\"; }\n"
        "_probe() {\n"
        "    nofiles=0\n"
        "    _tavro \"$@\"\n"
        "    local got=(\"${COMPREPLY[@]}\")\n"
        "    (( ${#got[@]} || nofiles )) || got=($(compgen -f -- \"$2\"))\n"
        "    echo \"OFFER:$(printf '%s\\n' \"${got[@]}\" | sort | xargs)\" >> " +
        log() +
        "\n}\n"
        "eval \"$(complete -p tavro | sed 's/ -F _tavro / -F _probe /')\"\n";
    std::vector<std::string> keys;
    for (const Offer* c : rows("bash")) keys.push_back("\x05\x15" + typed_line(c->words) + "\t");
    Result r = bash_session(rc, keys, folder());
    EXPECT_EQ(r.code, 0) << r.err;
    expect_table(lines(r.out, "OFFER:"), "bash");
}

// Each line is typed into a real interactive zsh whose completion system is loaded, and
// completed with Tab. compadd, through which every completion function of zsh adds its
// matches, is wrapped to record those that fit the word at the cursor; Tab runs the
// completion system and then writes them down, whatever the context (a redirection's
// target is completed by zsh itself).
TEST_F(CompletionsOffer, ZshOffersWhatTheParserAccepts) {
    const fs::path dotdir = zsh_dotdir(
        "compadd() {\n"
        "    if (( ! ${@[(I)-[ODA]*]} )); then\n"
        "        local -a __tavro_fit\n"
        "        builtin compadd -O __tavro_fit \"$@\"\n"
        "        __tavro_recorded+=(\"${__tavro_fit[@]}\")\n"
        "    fi\n"
        "    builtin compadd \"$@\"\n"
        "}\n"
        "_record() {\n"
        "    local -a __tavro_recorded\n"
        "    _main_complete\n"
        "    print -r -- \"OFFER:${(j: :)${(@o)__tavro_recorded}}\" >> " +
        log() +
        "\n}\n"
        "zle -C record-complete complete-word _record\n"
        "bindkey '^I' record-complete\n");
    std::vector<std::string> keys;
    for (const Offer* c : rows("zsh")) keys.push_back("\x05\x15" + typed_line(c->words) + "\t");
    Result r = shell_session({"zsh", "-d", "-i"}, keys, folder(), {{"ZDOTDIR", dotdir.string()}});
    EXPECT_EQ(r.code, 0) << r.err;
    expect_table(lines(r.out, "OFFER:"), "zsh");
}

TEST_F(CompletionsOffer, FishOffersWhatTheParserAccepts) {
    fs::path file = write("tavro.fish", script("fish"));
    std::string probe = "source " + file.string() + "\n";
    for (const Offer* c : rows("fish")) {
        probe += "echo OFFER:(complete -C" + quoted_line(c->words) +
                 " | string replace -r '\\t.*' '' | sort | string join ' ')\n";
    }
    // `echo OFFER:(…)` prints nothing for an empty list: print the tag alone then.
    std::string fixed;
    for (std::size_t at = 0, nl; (nl = probe.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string l = probe.substr(at, nl - at);
        if (l.starts_with("echo OFFER:(")) l = "set -l o " + l.substr(11) + "; echo \"OFFER:$o\"";
        fixed += l + "\n";
    }
    Result r = run({"/usr/bin/fish", "--no-config", write("probe.fish", fixed).string()}, folder());
    EXPECT_EQ(r.err, "");
    expect_table(lines(r.out, "OFFER:"), "fish");
}

TEST_F(CompletionsOffer, ElvishOffersWhatTheParserAccepts) {
    fs::path file = write("tavro.elv", script("elvish"));
    // The editor filters the completer's candidates by the typed prefix; the probe does
    // the same. Elvish also lists the options before a dash is typed (they are accepted
    // there): the probe keeps them only after a dash, as the table has them.
    std::string probe =
        "use str\n"
        "fn t {|@w|\n"
        "    var p = $w[-1]\n"
        "    var got = [($edit:completion:arg-completer[tavro] $@w | each {|c|\n"
        "        var s = $c[stem]\n"
        "        if (and (str:has-prefix $s $p) (or (str:has-prefix $p -) (not (str:has-prefix "
        "$s -)))) { put $s }\n"
        "    })]\n"
        "    echo 'OFFER:'(str:join ' ' [(order $got)])\n"
        "}\n";
    for (const Offer* c : rows("elvish")) probe += "t" + quoted_words(c->words) + "\n";
    Result r = elvish({file, write("probe.elv", probe)}, folder());
    EXPECT_EQ(r.code, 0) << r.err;
    expect_table(lines(r.out, "OFFER:"), "elvish");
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
    EXPECT_TRUE(has(text, "$next['tavro:db'] = 'tavro__pg'"));
    EXPECT_TRUE(has(text, "$options['tavro__logs:--since'] = 1, 'tavro__logs.since'"));
    EXPECT_TRUE(has(text, "'The app''s logs — tail by default"));
    EXPECT_FALSE(has(text, "new('credential-helper'"));
}

// Nor can its walk run here: check that it carries the tables the other shells walk with
// (both forms of an option set one argument, which ones it rules out, the positionals of
// each command, the bounds of each kind of number), that words are compared exactly, and
// that the walk goes on through the words after the cursor and comes back.
TEST_F(Completions, PowerShellCarriesTheWalkTables) {
    std::string text = script("powershell");
    for (const char* line : {
             "$next = [Collections.Hashtable]::new([StringComparer]::Ordinal)\n",
             "$options['tavro:--app'] = 1, 'tavro.app'\n",
             "$options['tavro__deploy:-a'] = 1, 'tavro.app'\n",
             "$options['tavro__deploy:--detach'] = 0, 'tavro__deploy.detach'\n",
             "$options['tavro__pg__create:--security-group'] = 1, ''\n",
             "$options['tavro:-V'] = 2, ''\n",
             "$options['tavro__logs:-f'] = 0, 'tavro__logs.follow', 'tavro__logs.no_follow'\n",
             "$options['tavro__rollback:--to'] = 3, 'tavro__rollback.to'\n",
             "$options['tavro__logs__stats:--buckets'] = 4, 'tavro__logs__stats.buckets'\n",
             "$numbers[3] = '9223372036854775807', '9223372036854775808'\n",
             "$numbers[4] = '18446744073709551615', ''\n",
             "$slots['tavro__run'] = 't'\n",
             "$slots['tavro__completions'] = 'v'\n",
             "$slots['tavro__pg__failover'] = 'ff'\n",
             "$subs['tavro__logs'] = $true\n",
             "if (-not $given.Contains('tavro__deploy.detach')) { "
             "[CompletionResult]::new('--detach', ",
             "            if ($mode -cne 'normal' -or $skip) { break }\n"
             "            $back = $node, $nodeSlots, $npos\n",
             "        $node, $nodeSlots, $npos = $back\n",
         }) {
        EXPECT_TRUE(has(text, line)) << line;
    }
    EXPECT_FALSE(has(text, "$options['tavro__deploy:-V']"));
    EXPECT_FALSE(has(text, "$slots['tavro__logs']"));
}

// The README's install lines, run as they stand by each shell on an account that has
// never used it (an empty HOME), load the script in that shell's next session.
// PowerShell is not on the machine: its lines are not run.
class ReadmeInstall : public Completions {
  protected:
    // The indented blocks of the README's completion section, each with the paragraph
    // before it.
    static std::vector<std::pair<std::string, std::string>> blocks() {
        std::string readme = tavro::test::read_file(TAVRO_SOURCE_DIR "/README.md").value_or("");
        std::size_t at = readme.find("\n## Shell completions\n");
        std::vector<std::pair<std::string, std::string>> out;
        if (at == std::string::npos) return out;
        std::string section = readme.substr(at, readme.find("\n## ", at + 1) - at);
        std::string paragraph, block;
        bool in_paragraph = false;
        for (std::size_t pos = 0, nl; pos < section.size(); pos = nl + 1) {
            nl = std::min(section.find('\n', pos), section.size());
            std::string line = section.substr(pos, nl - pos);
            if (line.starts_with("    ")) {
                block += line.substr(4) + "\n";
                in_paragraph = false;
                continue;
            }
            if (!block.empty()) out.emplace_back(paragraph, block);
            block.clear();
            paragraph = in_paragraph ? paragraph + " " + line : line;
            in_paragraph = !line.empty();
        }
        if (!block.empty()) out.emplace_back(paragraph, block);
        return out;
    }
    // The block whose paragraph starts with `label` (and, when given, holds `holding`).
    static std::string block(const std::string& label, const std::string& holding = "") {
        for (const auto& [paragraph, text] : blocks())
            if (paragraph.starts_with(label) && has(paragraph, holding)) return text;
        ADD_FAILURE() << "no block after a paragraph starting with " << label;
        return "";
    }
    // Runs a program with HOME an empty folder of its own (made once per test) and
    // `tavro` on PATH.
    Result in_home(const std::vector<std::string>& args) {
        tavro::test::RunOptions o;
        o.home = home();
        o.cwd = home();
        o.program = args[0];
        o.env["PATH"] = bin() + ":" + tavro::test::kDefaultPath;
        o.env["TERM"] = "dumb";
        return tavro::test::run_tavro({args.begin() + 1, args.end()}, o);
    }
    std::string home() {
        fs::path p = fs::path(dir_.path) / "home";
        fs::create_directories(p);
        return p.string();
    }
    std::string bin() {
        fs::path p = fs::path(dir_.path) / "bin";
        if (!fs::exists(p / "tavro")) {
            fs::create_directories(p);
            fs::create_symlink(TAVRO_BIN, p / "tavro");
        }
        return p.string();
    }
};

TEST_F(ReadmeInstall, Bash) {
    Result r = in_home({"/usr/bin/bash", "-c", block("bash")});
    ASSERT_EQ(r.code, 0) << r.err;
    // Without the bash-completion package (not installed here), the file is sourced
    // from ~/.bashrc, as the README says next.
    Result loaded = in_home({"/usr/bin/bash", "-c",
                             "source ~/.local/share/bash-completion/completions/tavro && "
                             "complete -p tavro"});
    EXPECT_EQ(loaded.out, "complete -o bashdefault -o default -F _tavro tavro\n") << loaded.err;
}

TEST_F(ReadmeInstall, Zsh) {
    Result r = in_home({"/usr/bin/zsh", "-f", "-c", block("zsh:")});
    ASSERT_EQ(r.code, 0) << r.err;
    tavro::test::write_file(home() + "/.zshrc", block("then add", "~/.zshrc"));
    Result loaded = in_home({"/usr/bin/zsh", "-i", "-c", "print -r -- $_comps[tavro]"});
    EXPECT_EQ(loaded.out, "_tavro\n") << loaded.err;
}

TEST_F(ReadmeInstall, Fish) {
    Result r = in_home({"/usr/bin/fish", "-c", block("fish:")});
    ASSERT_EQ(r.code, 0) << r.err;
    Result loaded = in_home({"/usr/bin/fish", "-c", "complete -C'tavro complet'"});
    EXPECT_TRUE(loaded.out.starts_with("completions\t")) << loaded.out << loaded.err;
}

TEST_F(ReadmeInstall, Elvish) {
    Result r = in_home({"/usr/bin/elvish", "-norc", "-c", block("elvish")});
    ASSERT_EQ(r.code, 0) << r.err;
    // The start-up file is read by an interactive session only.
    fs::path driver = write("drive_rc.py", std::string(kPtyDriver) + R"(start(['elvish'])
pump(lambda: b'\x1b[?2004h' in out, 0.05)
os.write(fd, b'echo LOADED-(to-string (has-key $edit:completion:arg-completer tavro))\r')
pump(lambda: b'LOADED-$' in out, 0.05)
finish(b'exit\r')
sys.stdout.write(out.decode(errors='replace'))
)");
    Result loaded = in_home({"/usr/bin/python3", driver.string()});
    EXPECT_TRUE(has(loaded.out, "LOADED-$true")) << loaded.out;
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
