// The one translation unit that compiles toml++'s implementation into the program.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
