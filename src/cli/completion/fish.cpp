// Fish: the tables its state helper walks with (sub-command words, fixed values, option
// forms), and one `complete` rule per candidate, conditioned on where the typed words
// leave the parser.
#include <fmt/format.h>

#include <iterator>

#include "cli/completion/snippets.h"

namespace tavro::cli {

namespace {

std::string next_cases(const std::vector<CompletionNode>& nodes) {
    std::string s;
    for (const auto& n : nodes) {
        for (const auto& [word, target] : n.next) {
            const CompletionNode& t = node_by_id(nodes, target);
            fmt::format_to(std::back_inserter(s),
                           "        case {}\n            printf '%s\\n' {} {} {}\n",
                           quote_fish(n.id + ":" + word), target, t.has_subs ? 1 : 0,
                           t.slots.empty() ? "-" : t.slots);
        }
    }
    return s;
}

std::string value_cases(const std::vector<CompletionNode>& nodes) {
    std::string s;
    for (const auto& n : nodes) {
        if (n.values.empty()) continue;
        s += "        case";
        for (const auto& v : n.values) s += " " + quote_fish(n.id + ":" + v);
        s += "\n            return 0\n";
    }
    return s;
}

std::string option_cases(const std::vector<CompletionNode>& nodes) {
    std::string s;
    for (const auto& g : option_groups(nodes)) {
        s += "        case";
        for (const auto& [n, o] : g.forms) s += " " + quote_fish(n->id + ":" + o->word);
        fmt::format_to(std::back_inserter(s), "\n            printf '%s\\n' {} {}",
                       static_cast<int>(g.first->effect),
                       g.first->key.empty() ? "-" : g.first->key);
        for (const auto& b : g.first->blocks) s += " " + b;
        s += "\n";
    }
    return s;
}

std::string completes(const std::vector<CompletionNode>& nodes) {
    std::string s;
    for (const auto& n : nodes) {
        for (const auto& c : n.commands) {
            fmt::format_to(std::back_inserter(s),
                           "complete -c tavro -n '__tavro_offers {} commands' -a {}", n.id,
                           quote_fish(c.word));
            if (!c.help.empty()) s += " -d " + quote_fish(c.help);
            s += "\n";
        }
        for (const auto& v : n.values)
            fmt::format_to(std::back_inserter(s),
                           "complete -c tavro -n '__tavro_offers {} values' -a {}\n", n.id,
                           quote_fish(v));
        for (const auto& o : n.options) {
            bool is_long = o.word.size() > 2;
            // One condition per node and one per argument: fish caches each condition's
            // outcome during a completion, so few distinct conditions keep it fast.
            fmt::format_to(std::back_inserter(s), "complete -c tavro -n '__tavro_takes {}'", n.id);
            if (!o.key.empty())
                fmt::format_to(std::back_inserter(s), " -n '__tavro_unused {}'", o.key);
            // A short form is offered as a plain word: fish would join every short form it
            // knows, whatever its condition, into clusters the parser refuses ("-fa" where
            // no "-f" is accepted).
            if (is_long)
                fmt::format_to(std::back_inserter(s), " -l {}", o.word.substr(2));
            else
                fmt::format_to(std::back_inserter(s), " -a {}", quote_fish(o.word));
            // A value is any text, so file names too; nothing is offered for a number.
            if (is_long && o.effect == OptionEffect::Value) s += " -r";
            if (is_long && is_number(o.effect)) s += " -x";
            if (!o.help.empty()) s += " -d " + quote_fish(o.help);
            s += "\n";
        }
    }
    return s;
}

std::string number_cases() {
    std::string s;
    for (const auto& r : number_rules()) {
        fmt::format_to(std::back_inserter(s), "        case {}\n            set max {}\n",
                       static_cast<int>(r.effect), r.positive);
        if (!r.negative.empty())
            fmt::format_to(std::back_inserter(s), "            set neg {}\n", r.negative);
    }
    return s;
}

}  // namespace

Snippets fish_snippets(const std::vector<CompletionNode>& nodes) {
    return {{"NEXT_CASES", next_cases(nodes)},
            {"VALUE_CASES", value_cases(nodes)},
            {"OPTION_CASES", option_cases(nodes)},
            {"COMPLETES", completes(nodes)},
            {"NUMBER_CASES", number_cases()}};
}

}  // namespace tavro::cli
