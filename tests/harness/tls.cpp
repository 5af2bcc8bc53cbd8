// A test CA and a server certificate for 127.0.0.1, made with openssl.
#include "harness/tls.h"

#include <stdexcept>

#include "harness/process.h"

namespace tavro::test {

// The paths are fixed before openssl runs, and the commands run inside d. Each && stops at the
// first failing step, and both certificates are valid for two days.
TestCa::TestCa() {
    const std::string& d = dir.path;
    ca_pem = d + "/ca.pem";
    cert_pem = d + "/srv.pem";
    key_pem = d + "/srv.key";
    cert_dir = d + "/certs";
    const std::string cmd =
        "cd " + shell_quote(d) +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        " -keyout ca.key -out ca.pem -days 2 -subj '/CN=tavro test CA'"
        " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        " -keyout srv.key -out srv.csr -subj '/CN=127.0.0.1'"
        " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf"
        " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
        " -out srv.pem -days 2 -extfile ext.cnf"
        " && mkdir certs && cp ca.pem certs/ca.crt";
    std::string out;
    // Because 2>&1 merges stderr into out, the thrown message carries openssl's own error text.
    if (run_shell("(" + cmd + ") 2>&1", &out) != 0)
        throw std::runtime_error("openssl failed: " + out);
}

// The TestCa base is built first, so ca_pem already names a written CA file when CURL_CA_BUNDLE is
// set through env for the object's life.
TrustedCa::TrustedCa() {
    clear_proxy_env();
    env.set("CURL_CA_BUNDLE", ca_pem);
}

}  // namespace tavro::test
