#pragma once
// The running process: its id, its executable, its working folder, and how it takes a
// closed pipe.
#include <string>

#include "core/expected.h"
#include "platform/sys_error.h"

namespace tavro::platform {

// This process's id.
long process_id();

// The absolute path of the running executable, as the system records it.
Expected<std::string, SysError> executable_path();

// A name under which the running executable's bytes can be read, whatever became of its
// file since the process started (moved away, or replaced).
std::string running_executable();

// The absolute path of the current working folder.
Expected<std::string, SysError> current_dir();

// From now on a write to a closed pipe or socket fails with EPIPE instead of ending the
// process. Children started by open_browser get the ordinary behaviour back.
void ignore_broken_pipes();

}  // namespace tavro::platform
