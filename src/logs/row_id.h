#pragma once
// Rows are matched by their "id" when it is a string. Two ids match when they stand for the
// same string, whatever their texts: canonical, or as the reply has them (a string holding
// bytes that are no UTF-8, each standing for U+FFFD, is kept that way; see RowView).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "logs/rows.h"

namespace tavro::logs {

// A hash of the string that `text` stands for (a JSON string text the log reader
// accepted; `as_written` as RowView tells of it): equal for texts that match. A long text
// is never copied to make it.
std::uint64_t hash_string_text(std::string_view text, bool as_written);
// Whether two such texts stand for the same string.
bool same_string_text(std::string_view a, std::string_view b);

// The string ids of the rows seen so far, each held once as its text.
class SeenIds {
  public:
    // Adds the "id" of `row` when it is a string. True when the row is new: its id is no
    // string, or matches none added before.
    bool add(const RowView& row);

  private:
    // An id held, with its hash; a lookup names the id it seeks by a view of its text.
    struct Id {
        std::string text;
        std::uint64_t hash;
    };
    struct Key {
        std::string_view text;
        std::uint64_t hash;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const Id& id) const { return static_cast<std::size_t>(id.hash); }
        std::size_t operator()(const Key& key) const { return static_cast<std::size_t>(key.hash); }
    };
    struct Same {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.hash == b.hash && same_string_text(a.text, b.text);
        }
    };
    std::unordered_set<Id, Hash, Same> ids_;
};

}  // namespace tavro::logs
