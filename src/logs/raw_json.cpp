#include "logs/raw_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/json.h"

namespace tavro::logs {

namespace {

// A strict JSON reader that writes what it reads in canonical compact form: the same
// bytes as the JSON writer produces for the parsed value.
class Canonicalizer {
public:
    explicit Canonicalizer(std::string_view text)
        : s_(text), levels_(static_cast<std::size_t>(kMaxJsonDepth) + 1) {}

    bool skip_bom() {
        if (!s_.empty() && static_cast<unsigned char>(s_[0]) == 0xEF) {
            if (s_.size() < 3 || static_cast<unsigned char>(s_[1]) != 0xBB ||
                static_cast<unsigned char>(s_[2]) != 0xBF)
                return false;
            p_ = 3;
        }
        return true;
    }
    void ws() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
    }
    bool at_end() const { return p_ == s_.size(); }
    bool eat(char c) {
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool peek(char c) const { return p_ < s_.size() && s_[p_] == c; }

    // One value at nesting `depth` (the value itself counts when it is a container).
    bool value(std::string& out, int depth) {
        ws();
        if (p_ >= s_.size()) return false;
        switch (s_[p_]) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': return string(out, nullptr);
            case 't': return literal(out, "true");
            case 'f': return literal(out, "false");
            case 'n': return literal(out, "null");
            default: return number(out);
        }
    }

private:
    struct Member {
        std::size_t text, key, key_len, value, value_len;
    };
    struct Level {
        std::string buf;
        std::vector<Member> members;
    };

    bool literal(std::string& out, std::string_view word) {
        if (s_.substr(p_, word.size()) != word) return false;
        p_ += word.size();
        out.append(word);
        return true;
    }

    bool array(std::string& out, int depth) {
        if (depth > kMaxJsonDepth) return false;
        ++p_;
        out.push_back('[');
        ws();
        if (eat(']')) {
            out.push_back(']');
            return true;
        }
        for (bool first = true;; first = false) {
            if (!first) out.push_back(',');
            if (!value(out, depth)) return false;
            ws();
            if (eat(']')) break;
            if (!eat(',')) return false;
        }
        out.push_back(']');
        return true;
    }

    bool object(std::string& out, int depth) {
        if (depth > kMaxJsonDepth) return false;
        ++p_;
        // Each nesting level has a buffer of its own (allocated up front, so references
        // stay valid): per member the canonical key and ":", the decoded key for
        // sorting, then the canonical value.
        Level& lv = levels_[static_cast<std::size_t>(depth)];
        lv.buf.clear();
        lv.members.clear();
        ws();
        if (!eat('}')) {
            for (;;) {
                ws();
                if (!peek('"')) return false;
                Member m{};
                m.text = lv.buf.size();
                std::string& key = key_scratch_;
                key.clear();
                if (!string(lv.buf, &key)) return false;
                ws();
                if (!eat(':')) return false;
                lv.buf.push_back(':');
                m.key = lv.buf.size();
                m.key_len = key.size();
                lv.buf.append(key);
                m.value = lv.buf.size();
                if (!value(lv.buf, depth)) return false;
                m.value_len = lv.buf.size() - m.value;
                lv.members.push_back(m);
                ws();
                if (eat('}')) break;
                if (!eat(',')) return false;
            }
        }
        const std::string_view buf = lv.buf;
        auto key_of = [&buf](const Member& m) { return buf.substr(m.key, m.key_len); };
        bool sorted = true;
        for (std::size_t i = 1; i < lv.members.size() && sorted; ++i) {
            sorted = key_of(lv.members[i - 1]) < key_of(lv.members[i]);
        }
        if (!sorted) {
            std::stable_sort(lv.members.begin(), lv.members.end(),
                             [&](const Member& a, const Member& b) { return key_of(a) < key_of(b); });
        }
        out.push_back('{');
        bool first = true;
        for (std::size_t i = 0; i < lv.members.size(); ++i) {
            const Member& m = lv.members[i];
            // Of equal keys the last one read wins.
            if (i + 1 < lv.members.size() && key_of(lv.members[i + 1]) == key_of(m)) continue;
            if (!first) out.push_back(',');
            first = false;
            out.append(buf.substr(m.text, m.key - m.text));
            out.append(buf.substr(m.value, m.value_len));
        }
        out.push_back('}');
        return true;
    }

    static void put_escape(std::string& out, std::uint32_t cp) {
        static const char hex[] = "0123456789abcdef";
        switch (cp) {
            case '"': out.append("\\\""); return;
            case '\\': out.append("\\\\"); return;
            case '\b': out.append("\\b"); return;
            case '\f': out.append("\\f"); return;
            case '\n': out.append("\\n"); return;
            case '\r': out.append("\\r"); return;
            case '\t': out.append("\\t"); return;
            default:
                out.append("\\u00");
                out.push_back(hex[(cp >> 4) & 0xf]);
                out.push_back(hex[cp & 0xf]);
        }
    }

    static void put_utf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    bool hex4(std::uint32_t& v) {
        if (p_ + 4 > s_.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[p_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    // Length of the well-formed UTF-8 sequence at p_ (lead byte >= 0x80), 0 if none.
    std::size_t utf8_len() const {
        auto at = [this](std::size_t i) -> unsigned {
            return p_ + i < s_.size() ? static_cast<unsigned char>(s_[p_ + i]) : 0u;
        };
        auto cont = [](unsigned c) { return c >= 0x80 && c <= 0xBF; };
        const unsigned c = at(0);
        if (c >= 0xC2 && c <= 0xDF) return cont(at(1)) ? 2 : 0;
        if (c == 0xE0) return at(1) >= 0xA0 && at(1) <= 0xBF && cont(at(2)) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(at(1)) && cont(at(2)) ? 3 : 0;
        if (c == 0xED) return at(1) >= 0x80 && at(1) <= 0x9F && cont(at(2)) ? 3 : 0;
        if (c == 0xF0) return at(1) >= 0x90 && at(1) <= 0xBF && cont(at(2)) && cont(at(3)) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3) return cont(at(1)) && cont(at(2)) && cont(at(3)) ? 4 : 0;
        if (c == 0xF4) return at(1) >= 0x80 && at(1) <= 0x8F && cont(at(2)) && cont(at(3)) ? 4 : 0;
        return 0;
    }

    // A string: its canonical text to `out`, its decoded bytes to `decoded` if given.
    bool string(std::string& out, std::string* decoded) {
        ++p_;
        out.push_back('"');
        for (;;) {
            // Copy the plain run at once.
            std::size_t run = p_;
            while (run < s_.size()) {
                const auto c = static_cast<unsigned char>(s_[run]);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++run;
            }
            if (run > p_) {
                out.append(s_.substr(p_, run - p_));
                if (decoded) decoded->append(s_.substr(p_, run - p_));
                p_ = run;
            }
            if (p_ >= s_.size()) return false;
            const auto c = static_cast<unsigned char>(s_[p_]);
            if (c == '"') {
                ++p_;
                out.push_back('"');
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const std::size_t n = utf8_len();
                if (n == 0) return false;
                out.append(s_.substr(p_, n));
                if (decoded) decoded->append(s_.substr(p_, n));
                p_ += n;
                continue;
            }
            // An escape.
            if (++p_ >= s_.size()) return false;
            const char e = s_[p_++];
            std::uint32_t cp = 0;
            switch (e) {
                case '"': cp = '"'; break;
                case '\\': cp = '\\'; break;
                case '/': cp = '/'; break;
                case 'b': cp = '\b'; break;
                case 'f': cp = '\f'; break;
                case 'n': cp = '\n'; break;
                case 'r': cp = '\r'; break;
                case 't': cp = '\t'; break;
                case 'u': {
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        std::uint32_t lo = 0;
                        if (p_ + 2 > s_.size() || s_[p_] != '\\' || s_[p_ + 1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return false;
                    }
                    break;
                }
                default: return false;
            }
            if (cp < 0x20 || cp == '"' || cp == '\\') {
                put_escape(out, cp);
            } else {
                put_utf8(out, cp);
            }
            if (decoded) put_utf8(*decoded, cp);
        }
    }

    bool number(std::string& out) {
        const std::size_t start = p_;
        bool integer = true;
        eat('-');
        if (peek('0')) {
            ++p_;
        } else if (p_ < s_.size() && s_[p_] >= '1' && s_[p_] <= '9') {
            while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
        } else {
            return false;
        }
        if (eat('.')) {
            integer = false;
            if (!(p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9')) return false;
            while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
        }
        if (peek('e') || peek('E')) {
            integer = false;
            ++p_;
            if (!eat('+')) eat('-');
            if (!(p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9')) return false;
            while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
        }
        const std::string_view tok = s_.substr(start, p_ - start);
        char buf[64];
        if (integer) {
            // As the reader does: an unsigned or signed 64-bit integer when it fits,
            // otherwise a floating-point number.
            if (tok[0] == '-') {
                std::int64_t v = 0;
                auto r = std::from_chars(tok.data(), tok.data() + tok.size(), v);
                if (r.ec == std::errc() && r.ptr == tok.data() + tok.size()) {
                    auto e = std::to_chars(buf, buf + sizeof buf, v).ptr;
                    out.append(buf, static_cast<std::size_t>(e - buf));
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                auto r = std::from_chars(tok.data(), tok.data() + tok.size(), v);
                if (r.ec == std::errc() && r.ptr == tok.data() + tok.size()) {
                    auto e = std::to_chars(buf, buf + sizeof buf, v).ptr;
                    out.append(buf, static_cast<std::size_t>(e - buf));
                    return true;
                }
            }
        }
        std::string copy(tok);
        const double d = std::strtod(copy.c_str(), nullptr);
        if (!std::isfinite(d)) return false;  // the reader refuses an overflowing number
        char* e = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);
        out.append(buf, static_cast<std::size_t>(e - buf));
        return true;
    }

    std::string_view s_;
    std::size_t p_ = 0;
    std::vector<Level> levels_;
    std::string key_scratch_;
};

// End of the canonical value that starts at `p`.
std::size_t skip_value(std::string_view s, std::size_t p) {
    if (p >= s.size()) return p;
    const char c = s[p];
    if (c == '"') {
        for (++p; p < s.size(); ++p) {
            if (s[p] == '\\') {
                ++p;
            } else if (s[p] == '"') {
                return p + 1;
            }
        }
        return s.size();
    }
    if (c == '{' || c == '[') {
        int depth = 0;
        for (; p < s.size(); ++p) {
            const char x = s[p];
            if (x == '"') {
                p = skip_value(s, p) - 1;
            } else if (x == '{' || x == '[') {
                ++depth;
            } else if (x == '}' || x == ']') {
                if (--depth == 0) return p + 1;
            }
        }
        return s.size();
    }
    while (p < s.size() && s[p] != ',' && s[p] != '}' && s[p] != ']') ++p;
    return p;
}

}  // namespace

std::optional<std::vector<std::string>> canonical_array(std::string_view text) {
    Canonicalizer c(text);
    if (!c.skip_bom()) return std::nullopt;
    c.ws();
    if (!c.eat('[')) return std::nullopt;
    std::vector<std::string> rows;
    std::string tmp;
    c.ws();
    if (!c.eat(']')) {
        for (;;) {
            tmp.clear();
            if (!c.value(tmp, 1)) return std::nullopt;
            rows.emplace_back(tmp);  // an exact-size copy; `tmp` keeps its capacity
            c.ws();
            if (c.eat(']')) break;
            if (!c.eat(',')) return std::nullopt;
        }
    }
    c.ws();
    if (!c.at_end()) return std::nullopt;
    return rows;
}

std::optional<std::string> canonical(std::string_view text) {
    Canonicalizer c(text);
    if (!c.skip_bom()) return std::nullopt;
    std::string out;
    if (!c.value(out, 0)) return std::nullopt;
    c.ws();
    if (!c.at_end()) return std::nullopt;
    return out;
}

void scan_members(std::string_view obj, const std::string_view* keys, std::size_t n, std::string_view* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = {};
    if (obj.size() < 2 || obj[0] != '{') return;
    std::size_t p = 1;
    while (p < obj.size() && obj[p] == '"') {
        const std::size_t key_end = skip_value(obj, p);  // after the closing quote
        const std::string_view key = obj.substr(p + 1, key_end - p - 2);
        const std::size_t value_at = key_end + 1;    // after ':'
        const std::size_t value_end = skip_value(obj, value_at);
        const std::string_view* hit = std::lower_bound(keys, keys + n, key);
        if (hit != keys + n && *hit == key) out[hit - keys] = obj.substr(value_at, value_end - value_at);
        p = value_end + 1;  // after ',' (or '}')
    }
}

std::string_view raw_member(std::string_view obj, std::string_view key) {
    std::string_view out;
    scan_members(obj, &key, 1, &out);
    return out;
}

std::optional<std::int64_t> raw_i64(std::string_view value) {
    if (value.empty() || !(value[0] == '-' || (value[0] >= '0' && value[0] <= '9'))) return std::nullopt;
    std::int64_t v = 0;
    auto r = std::from_chars(value.data(), value.data() + value.size(), v);
    if (r.ec != std::errc() || r.ptr != value.data() + value.size()) return std::nullopt;
    return v;
}

bool raw_is_string(std::string_view value) { return !value.empty() && value[0] == '"'; }

void append_raw_string(std::string& out, std::string_view value) {
    if (!raw_is_string(value) || value.size() < 2) return;
    std::string_view s = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t bs = s.find('\\', i);
        if (bs == std::string_view::npos) {
            out.append(s.substr(i));
            return;
        }
        out.append(s.substr(i, bs - i));
        i = bs + 1;
        if (i >= s.size()) return;
        switch (s[i]) {
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u':  // canonical form: only \u00XX for control characters
                if (i + 4 < s.size()) {
                    unsigned v = 0;
                    std::from_chars(s.data() + i + 3, s.data() + i + 5, v, 16);
                    out.push_back(static_cast<char>(v));
                    i += 4;
                }
                break;
            default: out.push_back(s[i]);  // '"' and '\\'
        }
    }
}

std::optional<std::string> raw_string(std::string_view value) {
    if (!raw_is_string(value)) return std::nullopt;
    std::string out;
    append_raw_string(out, value);
    return out;
}

}  // namespace tavro::logs
