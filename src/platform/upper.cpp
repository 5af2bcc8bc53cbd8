/*
 * Upper-cases text by one of two paths. When every byte is below 0x80, only ASCII letters are
 * mapped. Otherwise ICU functions looked up at run time convert the UTF-8 to UTF-16, upper-case it
 * and convert it back. A failed ICU step, or an ICU library that cannot be loaded, falls back to
 * the ASCII mapping, so a string is always returned. Buffers are presized from the input, and
 * convert grows each one once when ICU reports overflow.
 */
#include "platform/upper.h"

#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <vector>

#include "platform/library.h"

namespace tavro::platform {

namespace {

struct Icu {
    decltype(&u_strFromUTF8WithSub) from_utf8 = nullptr;
    decltype(&u_strToUpper) to_upper = nullptr;
    decltype(&u_strToUTF8WithSub) to_utf8 = nullptr;
};

// ICU's functions carry its version in their names.
Library<Icu> g_icu("libicuuc.so." U_ICU_VERSION_SHORT, [](Symbols& s, Icu& icu) {
    s("u_strFromUTF8WithSub_" U_ICU_VERSION_SHORT, icu.from_utf8);
    s("u_strToUpper_" U_ICU_VERSION_SHORT, icu.to_upper);
    s("u_strToUTF8WithSub_" U_ICU_VERSION_SHORT, icu.to_utf8);
});

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Runs one ICU conversion with a buffer that grows once to the size ICU asks for.
template <class T, class Call>
bool convert(std::vector<T>& buf, int32_t& len, Call call) {
    UErrorCode err = U_ZERO_ERROR;
    len = call(buf.data(), static_cast<int32_t>(buf.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU leaves the needed length in len; one more unit leaves room for the
        // terminating zero.
        buf.resize(static_cast<std::size_t>(len) + 1);
        err = U_ZERO_ERROR;
        len = call(buf.data(), static_cast<int32_t>(buf.size()), &err);
    }
    return U_SUCCESS(err);
}

}  // namespace

std::string to_upper(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return ascii_upper(text);  // ICU is not even loaded for ASCII text
    auto loaded = g_icu.get();
    // Sizes are later scaled up to three times, and this bound keeps them inside int32_t, ICU's
    // length type.
    if (!loaded || text.size() > INT32_MAX / 4) return ascii_upper(text);
    const Icu& u = **loaded;

    const auto src_len = static_cast<int32_t>(text.size());
    std::vector<UChar> wide(text.size() + 1);
    int32_t wide_len = 0;
    if (!convert(wide, wide_len, [&](UChar* d, int32_t cap, UErrorCode* e) {
            int32_t n = 0;
            u.from_utf8(d, cap, &n, text.data(), src_len, 0xFFFD, nullptr, e);
            return n;
        }))
        return ascii_upper(text);
    // Upper-casing can lengthen text (ß to SS), so some slack is added; convert grows the buffer
    // when that is not enough.
    std::vector<UChar> upper(static_cast<std::size_t>(wide_len) + 8);
    int32_t upper_len = 0;
    if (!convert(upper, upper_len, [&](UChar* d, int32_t cap, UErrorCode* e) {
            return u.to_upper(d, cap, wide.data(), wide_len, "", e);
        }))
        return ascii_upper(text);
    // A UTF-16 unit encodes to at most three UTF-8 bytes, so this size normally needs no second
    // call.
    std::vector<char> out(static_cast<std::size_t>(upper_len) * 3 + 1);
    int32_t out_len = 0;
    if (!convert(out, out_len, [&](char* d, int32_t cap, UErrorCode* e) {
            int32_t n = 0;
            u.to_utf8(d, cap, &n, upper.data(), upper_len, 0xFFFD, nullptr, e);
            return n;
        }))
        return ascii_upper(text);
    return std::string(out.data(), static_cast<std::size_t>(out_len));
}

}  // namespace tavro::platform
