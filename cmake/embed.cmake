# Turns one resource file into a C++ source holding its bytes.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#include <cstddef>\nnamespace tavro::resources {\nextern const char ${ID}[];\nextern const std::size_t ${ID}_size;\nconst char ${ID}[] = {${body} '\\0'};\nconst std::size_t ${ID}_size = ${size};\n}\n")
