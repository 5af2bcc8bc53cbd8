#pragma once
// The command tree flattened for the completion generators: one node per command with
// what can follow it, and the word transitions that lead from node to node.
#include <string>
#include <string_view>
#include <vector>

#include "cli/grammar.h"

namespace tavro::cli {

struct CompletionItem {
    std::string word;       // "login", "--since", "-f", "bash"
    std::string_view help;  // static text from the table; may be empty
};

struct CompletionNode {
    std::string id;                          // "tavro__logs__stats"
    std::vector<CompletionItem> commands;    // visible sub-commands, then "help"
    std::vector<CompletionItem> options;     // long and short forms, own then inherited
    std::vector<std::string> value_options;  // the forms among `options` that take a value
    std::vector<std::string> values;         // fixed positional values (the shells)
    // Words that lead to another node: every sub-command, hidden ones and aliases too.
    std::vector<std::pair<std::string, std::string>> next;  // word, node id
};

// Every command of the tree, depth first from the root.
std::vector<CompletionNode> completion_nodes(const char* program);

// The `case "$node:$w" in … esac` block (bash and zsh) that moves `node` along the typed
// words, indented for the generators' word loop.
void append_node_transitions(std::string& script, const std::vector<CompletionNode>& nodes);

}  // namespace tavro::cli
