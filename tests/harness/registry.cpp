// The real registry process, and skopeo reading from it.
#include "harness/registry.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "harness/process.h"

namespace tavro::test {

// The config stores data under the temporary directory, listens on port 0 of the loopback address
// with the CA's certificate and key, and sets relativeurls only when asked.
RealRegistry::RealRegistry(const TestCa& ca, bool relative_urls) {
    const std::string& d = dir_.path;
    log_ = d + "/registry.log";
    write_file(d + "/config.yml",
               "version: 0.1\n"
               "log:\n  level: info\n"
               "storage:\n  filesystem:\n    rootdirectory: " +
                   d +
                   "/data\n"
                   "  delete:\n    enabled: true\n"
                   "http:\n  addr: 127.0.0.1:0\n  secret: tavro-test\n" +
                   std::string(relative_urls ? "  relativeurls: true\n" : "") +
                   "  tls:\n    certificate: " + ca.cert_pem + "\n    key: " + ca.key_pem + "\n");
    // The child sends its stdout and stderr to the log file and runs docker-registry found through
    // PATH; exit code 127 means the exec failed.
    pid_ = ::fork();
    if (pid_ == 0) {
        int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execlp("docker-registry", "docker-registry", "serve", (d + "/config.yml").c_str(),
                 nullptr);
        ::_exit(127);
    }
    // The chosen port is known only from the log, which is polled every 10 ms for up to 500 tries,
    // about 5 seconds.
    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    for (int i = 0; i < 500 && port_ == 0; ++i) {
        std::smatch m;
        const std::string text = log_text();
        if (std::regex_search(text, m, listening)) port_ = std::stoi(m[1]);
        if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (port_ == 0) {
        const std::string text = log_text();
        stop();  // the constructor did not finish: the destructor will not run
        throw std::runtime_error("registry did not start: " + text);
    }
}

RealRegistry::~RealRegistry() {
    stop();
}

// SIGTERM is followed by a blocking wait; pid_ = -1 makes later calls, including the destructor's,
// do nothing.
void RealRegistry::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::string RealRegistry::log_text() const {
    return read_file(log_).value_or("");
}

std::vector<std::string> RealRegistry::requests() const {
    std::vector<std::string> out;
    // Each access-log request line yields "METHOD /path" with the query dropped. Example: "GET
    // /v2/a/manifests/x?n=1 HTTP/1.1" 200 gives "GET /v2/a/manifests/x".
    const std::regex access("\"([A-Z]+) (/[^ ?\"]*)[^\"]* HTTP/[0-9.]+\" [0-9]+");
    const std::string text = log_text();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), access);
         it != std::sregex_iterator(); ++it) {
        out.push_back((*it)[1].str() + " " + (*it)[2].str());
    }
    return out;
}

int skopeo_inspect_raw(const TestCa& ca, const std::string& ref, std::string* raw) {
    // HOME points to the CA's directory and --cert-dir to its certificates, so skopeo trusts the
    // test CA. stderr is merged into `raw`, and `ref` is passed unquoted.
    return run_shell("HOME=" + shell_quote(ca.dir.path) +
                         " skopeo inspect --raw --no-creds --cert-dir " + shell_quote(ca.cert_dir) +
                         " docker://" + ref + " 2>&1",
                     raw);
}

}  // namespace tavro::test
