#pragma once
// Large JSON values written to a stream as they are serialized, never held whole as
// text: the result envelopes of commands whose data is a big API reply.
#include <cstdio>
#include <string_view>

#include "core/json.h"

namespace tavro {

// Writes `head`, the compact form of `value` (byte for byte what dump_compact gives,
// invalid UTF-8 replaced the same way) and `tail` to `f` in large pieces, then flushes.
// Returns 0 when all of it was handed on, else the errno of the first write that failed
// (ENOMEM when memory ran out while writing); what follows a failed write is dropped.
int write_json_framed(std::FILE* f, std::string_view head, const Json& value,
                      std::string_view tail);
// The same without the flush: the end of what is written waits in the stream's buffer
// (one line of many).
int write_json_framed_unflushed(std::FILE* f, std::string_view head, const Json& value,
                                std::string_view tail);

}  // namespace tavro
