#pragma once
// Debian's distribution registry as a real peer of the registry push, and skopeo to read
// back what was stored.
#include <sys/types.h>

#include <string>
#include <vector>

#include "harness/files.h"
#include "harness/tls.h"

namespace tavro::test {

// One registry process on a port of 127.0.0.1 chosen by the system, serving TLS with the
// CA's server certificate; killed by the destructor. Throws when it does not start.
class RealRegistry {
  public:
    // `relative_urls`: upload locations come back as paths rather than whole URLs.
    RealRegistry(const TestCa& ca, bool relative_urls);
    ~RealRegistry();
    RealRegistry(const RealRegistry&) = delete;
    RealRegistry& operator=(const RealRegistry&) = delete;

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    // The access-log lines, as "METHOD /path" (query dropped), in order.
    std::vector<std::string> requests() const;

  private:
    void stop();
    std::string log_text() const;

    TempDir dir_;
    std::string log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// `skopeo inspect --raw` of docker://`ref`, trusting the CA; gives skopeo's exit status and
// fills `raw` with the manifest (or skopeo's error text).
int skopeo_inspect_raw(const TestCa& ca, const std::string& ref, std::string* raw);

}  // namespace tavro::test
