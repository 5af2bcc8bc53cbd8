// Not yet built: the manifest reader; until it lands no app.toml is ever found.
#include "manifest/app_toml.h"

namespace tavro {

Result<AppToml> load_app_toml() {
    return fail(CliError::not_found("no app.toml in the current directory (run `tavro init`)"));
}

}  // namespace tavro
