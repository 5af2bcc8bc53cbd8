#pragma once
// The command tree flattened for the completion generators: one node per command with
// what can follow it, the word transitions that lead from node to node, and what each
// option form does to the walk. Every generator walks the typed words with the same
// rules as the parser, so it only offers words the parser accepts at the cursor.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/grammar.h"

namespace tavro::cli {

struct CompletionItem {
    std::string word;       // "login", "bash"
    std::string_view help;  // static text from the table; may be empty
};

// What an option form does when the walk meets it (the digit the scripts use).
enum class OptionEffect : std::uint8_t {
    Flag = 0,   // sets its argument
    Value = 1,  // sets its argument with a value: the next word, or the text after "="
    Ends = 2,   // help or version: the parser stops there and ignores the rest
    // As Value, for a number: nothing is offered for the value, and a value outside the
    // form's NumberRule ends the offers, as it ends the parse.
    Signed = 3,
    Unsigned = 4,
};

inline bool is_number(OptionEffect e) {
    return e == OptionEffect::Signed || e == OptionEffect::Unsigned;
}
inline bool takes_value(OptionEffect e) {
    return e == OptionEffect::Value || is_number(e);
}

// The numbers the parser accepts for the options of one effect: decimal digits after an
// optional "+", or "-" where `negative` is not empty, whose digits without leading zeros
// are a number no larger than `positive` (`negative` after "-"). The bounds are digit
// strings, for the scripts compare them as text: shell arithmetic overflows.
struct NumberRule {
    OptionEffect effect;
    std::string positive;
    std::string negative;
};
std::vector<NumberRule> number_rules();

struct CompletionOption {
    std::string word;       // "--since", "-q", "--help"
    std::string_view help;  // may be empty
    // The argument the form sets, the same for its long and short form and at every node
    // that accepts it ("tavro.app", "tavro__logs.since"). Empty when the argument may be
    // repeated or the form ends the parse: nothing is recorded then.
    std::string key;
    // The arguments it rules out: those it conflicts with, either way round.
    std::vector<std::string> blocks;
    OptionEffect effect = OptionEffect::Flag;
    const Arg* arg = nullptr;  // none for help and version
};

// The positionals of a command, one letter each in order.
inline constexpr char kSlotValue = 'v';     // one of the node's `values`
inline constexpr char kSlotFree = 'f';      // one word, any text
inline constexpr char kSlotMany = 'm';      // one or more words, any text
inline constexpr char kSlotTrailing = 't';  // every word from its first one on

struct CompletionNode {
    std::string id;                         // "tavro__logs__stats"
    bool has_subs = false;                  // plain words name a sub-command
    std::vector<CompletionItem> commands;   // visible sub-commands, then "help"
    std::vector<CompletionOption> options;  // own, inherited, then help (and version)
    std::vector<std::string> values;        // fixed positional values (the shells)
    std::string slots;                      // the positionals, kSlot* letters
    // Words that lead to another node: every sub-command, hidden ones and aliases too.
    std::vector<std::pair<std::string, std::string>> next;  // word, node id
};

// Every command of the tree, depth first from the root.
std::vector<CompletionNode> completion_nodes(const char* program);

// The option forms of the whole tree grouped by the argument they set: the "node:form"
// patterns of one argument share a line in the bash, zsh and fish tables.
struct OptionGroup {
    const CompletionOption* first;  // its key, blocks and effect stand for the group
    std::vector<std::pair<const CompletionNode*, const CompletionOption*>> forms;
};
std::vector<OptionGroup> option_groups(const std::vector<CompletionNode>& nodes);

// The node a transition leads to.
const CompletionNode& node_by_id(const std::vector<CompletionNode>& nodes, std::string_view id);

}  // namespace tavro::cli
