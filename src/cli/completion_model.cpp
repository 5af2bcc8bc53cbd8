/*
 * Builds the flattened tree by a depth-first walk from the root command, one CompletionNode per
 * command, and writes the bash and zsh transition block from it. walk carries the chain of
 * commands from the root down to the current one, so inherited global options can be read from the
 * ancestors. Each id joins the names along that chain with "__", starting from the program name. A
 * node is pushed before its children, so the root is always the first element.
 */
#include "cli/completion_model.h"

#include <fmt/format.h>

namespace tavro::cli {

namespace {

// Every argument gets its long form. A short form is added only when short_name is non-zero. Any
// kind other than Flag also lists the form among value_options.
void add_option(CompletionNode& node, const Arg& a) {
    // A missing help text becomes an empty view, not a null one.
    std::string_view help = a.help ? a.help : "";
    node.options.push_back({std::string("--") + a.long_name, help});
    if (a.kind != Kind::Flag) node.value_options.push_back(std::string("--") + a.long_name);
    if (a.short_name) {
        std::string s{'-', a.short_name};
        node.options.push_back({s, help});
        if (a.kind != Kind::Flag) node.value_options.push_back(s);
    }
}

void walk(const std::vector<const Command*>& path, const std::string& id,
          std::vector<CompletionNode>& out) {
    const Command& c = *path.back();
    CompletionNode node;
    node.id = id;
    for (const Command& sub : c.subs) {
        if (!sub.hidden) node.commands.push_back({sub.name, sub.about ? sub.about : ""});
        // Hidden sub-commands and their aliases stay reachable, and an alias leads to the same
        // node id as the real name.
        node.next.emplace_back(sub.name, id + "__" + sub.name);
        if (sub.hidden_alias) node.next.emplace_back(sub.hidden_alias, id + "__" + sub.name);
    }
    // "help" is offered only where sub-commands exist, and after the visible ones.
    if (c.has_subs()) node.commands.push_back({"help", kHelpCommandAbout});
    for (const Arg& a : c.args) {
        if (!a.positional) add_option(node, a);
        // A Shell-kind argument gives its node the shell names as fixed values.
        if (a.kind == Kind::Shell)
            for (const char* shell : kShellNames) node.values.emplace_back(shell);
    }
    // Walks from the parent toward the root, adding only global non-positional arguments. A node's
    // own options come first, then its parent's, then those further up.
    for (std::size_t i = path.size() - 1; i-- > 0;)
        for (const Arg& a : path[i]->args)
            if (a.global && !a.positional) add_option(node, a);
    node.options.push_back({"--help", "Print help"});
    node.options.push_back({"-h", "Print help"});
    if (c.version) {
        node.options.push_back({"--version", "Print version"});
        node.options.push_back({"-V", "Print version"});
    }
    out.push_back(std::move(node));
    for (const Command& sub : c.subs) {
        auto next = path;
        next.push_back(&sub);
        walk(next, id + "__" + sub.name, out);
    }
}

}  // namespace

std::vector<CompletionNode> completion_nodes(const char* program) {
    std::vector<CompletionNode> out;
    walk({&root_command()}, program, out);
    return out;
}

// One case arm per (node, word) pair, ids and words written unquoted, so the transition sets node
// alone.
void append_node_transitions(std::string& s, const std::vector<CompletionNode>& nodes) {
    s += "        case \"$node:$w\" in\n";
    for (const auto& n : nodes)
        for (const auto& [word, target] : n.next)
            fmt::format_to(std::back_inserter(s), "            {}:{}) node={} ;;\n", n.id, word,
                           target);
    s += "        esac\n";
}

}  // namespace tavro::cli
