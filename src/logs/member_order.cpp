#include "logs/member_order.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace tavro::logs {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Room kept from one container to the next.
constexpr std::size_t kKeptCapacity = 4096;
// The largest object put in order as soon as it closes.
constexpr std::size_t kAtOnce = 64 * 1024;

// One byte of a key's decoded text, read from its canonical text at `i`: the writer
// escapes only '"', '\\' and control characters, each to one byte.
unsigned char key_byte(std::string_view s, std::size_t& i) {
    const char c = s[i++];
    if (c != '\\') return static_cast<unsigned char>(c);
    switch (s[i++]) {
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'u':  // \u00xx in lower case
            i += 4;
            return static_cast<unsigned char>(hex_value(s[i - 2]) * 16 + hex_value(s[i - 1]));
        default:
            return static_cast<unsigned char>(s[i - 1]);  // '"' and '\\'
    }
}

// Compares two keys given as the canonical texts between their quotes, as their decoded
// bytes compare.
int compare_keys(std::string_view a, std::string_view b) {
    // Up to the first difference or escape the texts are the bytes.
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i] && a[i] != '\\') ++i;
    if (i == n) return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    if (a[i] != '\\' && b[i] != '\\')
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    std::size_t j = i;
    while (i < a.size() && j < b.size()) {
        const unsigned char x = key_byte(a, i), y = key_byte(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}

// The end of the canonical string that starts at `at` (the position of its closing quote).
std::size_t string_end(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    while (text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    return i;
}

// Writes a text put in order in place of the text as written from `from` on. It is never
// longer than that text (only repeated keys go). It is written after it when `out` has
// the room (so that the writing never moves `out`, which it copies from), else into a
// buffer of its own, never into a larger copy of `out`.
class Rewrite {
  public:
    Rewrite(std::string& out, std::size_t from) : out_(out), from_(from), written_(out.size()) {
        const std::size_t room = written_ - from;
        if (out.capacity() - written_ >= room) {
            dst_ = &out;
        } else {
            own_.reserve(room);
            dst_ = &own_;
        }
    }
    std::size_t written() const { return written_; }
    void put(char c) { dst_->push_back(c); }
    void copy(std::size_t begin, std::size_t end) {
        dst_->append(out_.data() + begin, end - begin);
    }
    void done() {
        if (dst_ == &out_) {
            const std::size_t n = out_.size() - written_;
            std::memmove(out_.data() + from_, out_.data() + written_, n);
            out_.resize(from_ + n);
        } else {
            out_.resize(from_);
            out_.append(own_);
        }
    }

  private:
    std::string& out_;
    const std::size_t from_, written_;
    std::string own_;
    std::string* dst_;
};

}  // namespace

void MemberOrder::begin(const std::string& out) {
    base_ = out.size();
    pending_.clear();
    open_.clear();
    members_.clear();
    objects_.clear();
}

void MemberOrder::open() {
    if (!open_.empty()) open_.back().holds_objects = true;
    open_.push_back({pending_.size(), true, false});
}

void MemberOrder::member(const std::string& out, std::size_t key_at) {
    Open& o = open_.back();
    if (o.ordered && pending_.size() > o.first) {
        const std::string_view text = out;
        const std::size_t prev = pending_.back().text;
        o.ordered = compare_keys(text.substr(prev + 1, string_end(text, prev) - prev - 1),
                                 text.substr(key_at + 1, out.size() - key_at - 2)) < 0;
    }
    pending_.push_back({key_at, objects_.size()});
}

void MemberOrder::close(std::string& out) {
    const Open o = open_.back();
    open_.pop_back();
    if (o.ordered) {
        pending_.resize(o.first);
        return;
    }
    // The members are sorted where the kept ones stay: at the end of members_.
    const std::string_view text = out;
    const std::size_t count = pending_.size() - o.first, at = members_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t key = pending_[o.first + i].text;
        members_.push_back({key, string_end(text, key), i});
    }
    sort_members(text, at);
    // Where a member ends: at the "," before the next key, the last one at the "}"; and
    // the reordered objects inside it.
    const std::size_t written = out.size();
    auto member_end = [&](std::size_t i) {
        return i + 1 < count ? pending_[o.first + i + 1].text - 1 : written - 1;
    };
    auto objects_end = [&](std::size_t i) {
        return i + 1 < count ? pending_[o.first + i + 1].objects : objects_.size();
    };
    const std::size_t begin = pending_[o.first].text - 1;  // its "{"

    if (!o.holds_objects && written - begin <= kAtOnce) {
        // Small and without an object inside (the usual few scalars): put in order at once,
        // in place. Each byte is moved so at most once, by the innermost object that holds
        // it; a larger object waits for the one rewriting of the whole container.
        Rewrite w(out, begin);
        char separator = '{';
        for (std::size_t k = at; k < members_.size(); ++k) {
            w.put(separator);
            separator = ',';
            w.copy(members_[k].text, member_end(members_[k].child));
        }
        w.put('}');
        w.done();
        members_.resize(at);
    } else {
        for (std::size_t k = at; k < members_.size(); ++k) {
            Member& m = members_[k];
            const std::size_t order = m.child;
            m.end = member_end(order);
            m.child = link_children(pending_[o.first + order].objects, objects_end(order));
        }
        objects_.push_back(
            {begin, written, at, members_.size() - at, pending_[o.first].objects, kNone});
    }
    pending_.resize(o.first);
}

// Sorts members_[at..] (as close() leaves them: `end` the end of the key, `child` the
// place as written) by key, then drops all but the last of equal keys.
void MemberOrder::sort_members(std::string_view text, std::size_t at) {
    auto key = [text](const Member& m) { return text.substr(m.text + 1, m.end - m.text - 1); };
    // Of equal keys the first written comes first.
    auto less = [&key](const Member& a, const Member& b) {
        const int c = compare_keys(key(a), key(b));
        return c < 0 || (c == 0 && a.child < b.child);
    };
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(at);
    if (members_.size() - at <= 16) {
        // An insertion sort for the usual few members.
        for (auto i = first + 1; i < members_.end(); ++i) {
            const Member m = *i;
            auto j = i;
            for (; j > first && less(m, *(j - 1)); --j) *j = *(j - 1);
            *j = m;
        }
    } else {
        std::sort(first, members_.end(), less);
    }
    std::size_t kept = at;
    for (std::size_t i = at; i < members_.size(); ++i) {
        if (i + 1 < members_.size() && compare_keys(key(members_[i]), key(members_[i + 1])) == 0)
            continue;
        members_[kept++] = members_[i];
    }
    members_.resize(kept);
}

// The reordered objects closed in [objects_begin, objects_end) that no other one of them
// holds, chained in text order through `next`; returns the first (kNone for none).
// Objects are numbered as they close, so the last one is such an object, and the one
// before the objects it holds is the previous such object.
std::size_t MemberOrder::link_children(std::size_t objects_begin, std::size_t objects_end) {
    std::size_t next = kNone;
    for (std::size_t c = objects_end; c > objects_begin;) {
        Object& child = objects_[c - 1];
        child.next = next;
        next = c - 1;
        c = child.first;
    }
    return next;
}

void MemberOrder::finish(std::string& out) {
    if (objects_.empty()) return;
    // What the reading needed goes before the writing needs more (after a very deep text).
    if (pending_.capacity() > kKeptCapacity) std::vector<Pending>().swap(pending_);
    if (open_.capacity() > kKeptCapacity) std::vector<Open>().swap(open_);
    Rewrite w(out, base_);
    frames_.clear();
    frames_.push_back({kNone, 0, base_, link_children(0, objects_.size())});
    while (!frames_.empty()) {
        Frame& f = frames_.back();
        if (f.child != kNone) {
            const std::size_t k = f.child;
            const Object& child = objects_[k];
            w.copy(f.pos, child.begin);
            f.pos = child.end;
            f.child = child.next;
            w.put('{');
            const Member& m = members_[child.members];
            frames_.push_back({k, 0, m.text, m.child});  // `f` is not used after this
            continue;
        }
        if (f.object == kNone) {
            w.copy(f.pos, w.written());
            frames_.pop_back();
            continue;
        }
        const Object& obj = objects_[f.object];
        w.copy(f.pos, members_[obj.members + f.member].end);
        if (++f.member < obj.count) {
            w.put(',');
            const Member& m = members_[obj.members + f.member];
            f.pos = m.text;
            f.child = m.child;
        } else {
            w.put('}');
            frames_.pop_back();
        }
    }
    w.done();
}

}  // namespace tavro::logs
