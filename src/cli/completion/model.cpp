/*
 * Flattens the grammar's command tree depth first into CompletionNodes, passing each node the path
 * of steps from the root so it also gets its ancestors' global options. Each option form points at
 * its Arg, which option_groups uses to gather one argument's forms across nodes; number_rules and
 * node_by_id serve the generators' tables.
 */
#include "cli/completion/model.h"

#include <limits>
#include <unordered_map>

namespace tavro::cli {

namespace {

// The command path to a node with the node id of each step ("tavro", "tavro__logs", …).
struct Step {
    const Command* cmd;
    std::string id;
};

// The arguments of `declarer` that conflict with `a`, named either side.
std::vector<std::string> conflicting(const Arg& a, const Step& declarer) {
    // Collects both directions: the ids that `a` lists, and the args of the declarer that list
    // `a`. A pair that lists each other yields the key twice.
    std::vector<std::string> keys;
    for (const char* id : a.conflicts) keys.push_back(declarer.id + "." + id);
    for (const Arg& b : declarer.cmd->args)
        for (const char* id : b.conflicts)
            if (std::string_view(id) == a.id) keys.push_back(declarer.id + "." + b.id);
    return keys;
}

OptionEffect effect_of(Kind kind) {
    switch (kind) {
        case Kind::Flag:
            return OptionEffect::Flag;
        case Kind::I64:
            return OptionEffect::Signed;
        case Kind::U64:
        case Kind::Size:  // the parser checks it as a U64
            return OptionEffect::Unsigned;
        case Kind::Text:
        case Kind::Shell:
            break;
    }
    return OptionEffect::Value;
}

void add_option(CompletionNode& node, const Arg& a, const Step& declarer) {
    std::string_view help = a.help ? a.help : "";
    std::string key = a.multiple ? "" : declarer.id + "." + a.id;
    std::vector<std::string> blocks = conflicting(a, declarer);
    OptionEffect effect = effect_of(a.kind);
    // Both forms share help, key, blocks and &a, so option_groups gathers them into one group.
    node.options.push_back({std::string("--") + a.long_name, help, key, blocks, effect, &a});
    if (a.short_name)
        node.options.push_back({std::string{'-', a.short_name}, help, key, blocks, effect, &a});
}

char slot_of(const Arg& a) {
    // Trailing is tested first, so an argument that is both trailing and multiple gets 't'.
    if (a.trailing) return kSlotTrailing;
    if (a.multiple) return kSlotMany;
    return a.kind == Kind::Shell ? kSlotValue : kSlotFree;
}

void walk(const std::vector<Step>& path, std::vector<CompletionNode>& out) {
    const Command& c = *path.back().cmd;
    const std::string& id = path.back().id;
    CompletionNode node;
    node.id = id;
    node.has_subs = c.has_subs();
    for (const Command& sub : c.subs) {
        if (!sub.hidden) node.commands.push_back({sub.name, sub.about ? sub.about : ""});
        node.next.emplace_back(sub.name, id + "__" + sub.name);
        if (sub.hidden_alias) node.next.emplace_back(sub.hidden_alias, id + "__" + sub.name);
    }
    if (c.has_subs()) node.commands.push_back({"help", kHelpCommandAbout});
    // An upper count of the forms added below: own options, ancestors' global ones, and two for a
    // short form. The 4 covers help and version even when the command has no version.
    std::size_t forms = 4;  // help and version
    for (std::size_t i = 0; i < path.size(); ++i)
        for (const Arg& a : path[i].cmd->args)
            if (!a.positional && (a.global || i + 1 == path.size())) forms += a.short_name ? 2 : 1;
    node.options.reserve(forms);
    for (const Arg& a : c.args) {
        if (!a.positional) {
            add_option(node, a, path.back());
            continue;
        }
        node.slots += slot_of(a);
        if (a.kind == Kind::Shell)
            for (const char* shell : kShellNames) node.values.emplace_back(shell);
    }
    // Runs from the nearest ancestor back to the root, skipping the node's own step; for the root,
    // i starts at 0 and the loop never runs.
    for (std::size_t i = path.size() - 1; i-- > 0;)
        for (const Arg& a : path[i].cmd->args)
            if (a.global && !a.positional) add_option(node, a, path[i]);
    // Empty key and no blocks, so a help or version form neither records nor rules out any
    // argument.
    node.options.push_back({"--help", "Print help", "", {}, OptionEffect::Ends});
    node.options.push_back({"-h", "Print help", "", {}, OptionEffect::Ends});
    if (c.version) {
        node.options.push_back({"--version", "Print version", "", {}, OptionEffect::Ends});
        node.options.push_back({"-V", "Print version", "", {}, OptionEffect::Ends});
    }
    out.push_back(std::move(node));
    // Children come after the node itself, which is preorder, so out[0] is the root.
    for (const Command& sub : c.subs) {
        auto next = path;
        next.push_back({&sub, id + "__" + sub.name});
        walk(next, out);
    }
}

}  // namespace

std::vector<CompletionNode> completion_nodes(const char* program) {
    std::vector<CompletionNode> out;
    walk({{&root_command(), program}}, out);
    return out;
}

std::vector<NumberRule> number_rules() {
    using I64 = std::numeric_limits<std::int64_t>;
    using U64 = std::numeric_limits<std::uint64_t>;
    // Signed allows "-" up to 9223372036854775808, one past the maximum; the cast before adding 1
    // keeps the sum out of signed overflow. Unsigned has no negative bound.
    return {{OptionEffect::Signed, std::to_string(I64::max()),
             std::to_string(static_cast<std::uint64_t>(I64::max()) + 1)},
            {OptionEffect::Unsigned, std::to_string(U64::max()), ""}};
}

std::vector<OptionGroup> option_groups(const std::vector<CompletionNode>& nodes) {
    std::vector<OptionGroup> groups;
    std::unordered_map<const Arg*, std::size_t> index;  // help and version share nullptr
    for (const auto& n : nodes) {
        for (const auto& o : n.options) {
            // Inserts only on an argument's first form, with the index the new group takes; later
            // forms join that group.
            auto [it, added] = index.try_emplace(o.arg, groups.size());
            if (added) groups.push_back(OptionGroup{&o, {}});
            groups[it->second].forms.emplace_back(&n, &o);
        }
    }
    return groups;
}

const CompletionNode& node_by_id(const std::vector<CompletionNode>& nodes, std::string_view id) {
    for (const auto& n : nodes)
        if (n.id == id) return n;
    // An unknown id falls back to the root, so nodes must not be empty.
    return nodes.front();
}

}  // namespace tavro::cli
