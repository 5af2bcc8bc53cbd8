// The one translation unit that compiles toml++'s implementation into the program.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>

// The build uses the patched copy of the headers (cmake/tomlplusplus.cmake): unpatched, the
// whitespace lookup has no answer for these characters and is no constant expression.
static_assert(!toml::impl::is_non_ascii_horizontal_whitespace(U'\u00E9'));
static_assert(!toml::impl::is_non_ascii_horizontal_whitespace(U'\u3001'));
static_assert(!toml::impl::is_non_ascii_horizontal_whitespace(U'\uFE0F'));
static_assert(toml::impl::is_non_ascii_horizontal_whitespace(U'\u3000'));
