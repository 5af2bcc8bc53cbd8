#pragma once
// Certificates made at test time: a CA, and a server certificate for 127.0.0.1 signed by it.
#include <string>

#include "harness/env.h"
#include "harness/files.h"

namespace tavro::test {

// A server certificate and its key, as PEM files.
struct TlsFiles {
    std::string cert_pem;
    std::string key_pem;
};

// Made with openssl in a folder of its own; throws when openssl fails.
struct TestCa {
    TestCa();
    TempDir dir;
    std::string ca_pem;    // the CA certificate (for CURL_CA_BUNDLE)
    std::string cert_pem;  // the server certificate, with subjectAltName IP:127.0.0.1
    std::string key_pem;
    std::string cert_dir;  // a folder holding ca.crt (for skopeo --cert-dir)
    TlsFiles server() const { return {cert_pem, key_pem}; }
};

// A TestCa that requests made by the program's code in this process trust (through
// CURL_CA_BUNDLE) for its life, with no proxy in the way: one for a test suite.
struct TrustedCa : TestCa {
    TrustedCa();
    ScopedEnv env;
};

}  // namespace tavro::test
