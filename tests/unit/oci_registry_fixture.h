#pragma once
// Test peers of the registry push: a test CA with a leaf for 127.0.0.1, the real
// distribution registry started on a random port, a scripted fake registry over TLS
// and a fake token endpoint.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include "oci/digest.h"
#include "oci_test_util.h"

namespace tavro::testutil {

// A CA and a server certificate for IP:127.0.0.1, made with openssl at test time.
struct TestCa {
    // dir is declared first, so it exists before the constructor body writes into it.
    TempDir dir;
    std::string ca_pem, cert_pem, key_pem, cert_dir;
    TestCa() {
        std::string d = dir.str();
        ca_pem = d + "/ca.pem";
        cert_pem = d + "/srv.pem";
        key_pem = d + "/srv.key";
        cert_dir = d + "/certs";
        std::string q = shell_quote(d);
        std::string cmd = "cd " + q +
                          " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                          " -keyout ca.key -out ca.pem -days 2 -subj '/CN=tavro test CA'"
                          " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                          " -keyout srv.key -out srv.csr -subj '/CN=127.0.0.1'"
                          " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf"
                          " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                          " -out srv.pem -days 2 -extfile ext.cnf"
                          " && mkdir certs && cp ca.pem certs/ca.crt";
        std::string out;
        // stderr is merged in so the exception carries openssl's own message; throwing from the
        // constructor fails whichever test builds the CA.
        if (run("(" + cmd + ") 2>&1", &out) != 0) throw std::runtime_error("openssl failed: " + out);
    }
};

// Debian's distribution registry, one process per instance, killed on destruction.
class RealRegistry {
public:
    // Port 0 lets the system choose a free port. Storage lives in the temp directory, relativeurls
    // is added only on request, and TLS uses the leaf from ca.
    RealRegistry(const TestCa& ca, bool relative_urls) {
        std::string d = dir_.str();
        log_ = d + "/registry.log";
        write_file(d + "/config.yml", "version: 0.1\n"
                                      "log:\n  level: info\n"
                                      "storage:\n  filesystem:\n    rootdirectory: " + d + "/data\n"
                                      "  delete:\n    enabled: true\n"
                                      "http:\n  addr: 127.0.0.1:0\n  secret: tavro-test\n" +
                                          std::string(relative_urls ? "  relativeurls: true\n" : "") +
                                          "  tls:\n    certificate: " + ca.cert_pem + "\n    key: " + ca.key_pem + "\n");
        // The child sends stdout and stderr to the log and then execs the registry; it exits with
        // 127 if the exec fails.
        pid_ = ::fork();
        if (pid_ == 0) {
            int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execlp("docker-registry", "docker-registry", "serve", (d + "/config.yml").c_str(), nullptr);
            ::_exit(127);
        }
        // Polls the log up to 500 times, 10 ms apart (about five seconds), for the listening line
        // and takes the port from it. If the line never appears, it throws with the log text.
        std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
        for (int i = 0; i < 500 && port_ == 0; ++i) {
            std::smatch m;
            std::string text = read_file(log_);
            if (std::regex_search(text, m, listening)) port_ = std::stoi(m[1]);
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (port_ == 0) throw std::runtime_error("registry did not start: " + read_file(log_));
    }
    // SIGTERM stops the registry, and waitpid reaps it so no zombie is left.
    ~RealRegistry() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    // The access-log lines, as "METHOD /path" (query dropped), in order.
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        // Matches access-log request lines. The path capture stops at a space, '?' or quote, which
        // drops the query, and a numeric status must follow the protocol.
        std::regex access("\"([A-Z]+) (/[^ ?\"]*)[^\"]* HTTP/[0-9.]+\" [0-9]+");
        std::string text = read_file(log_);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), access); it != std::sregex_iterator(); ++it) {
            out.push_back((*it)[1].str() + " " + (*it)[2].str());
        }
        return out;
    }

private:
    TempDir dir_;
    std::string log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

struct Recorded {
    std::string method, target, authorization, content_type, body;
};

// An httplib server (plain or TLS) on a random port of 127.0.0.1 that records every
// request and answers through one scripted handler.
class FakeServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // One route serves every method and path. It records the request under the lock, copies the
    // handler under the lock, and calls it outside the lock, so a handler that calls handle or
    // recorded does not deadlock. With no handler, the response is left as httplib's default.
    explicit FakeServer(const TestCa* tls = nullptr) {
        if (tls) {
            server_ = std::make_unique<httplib::SSLServer>(tls->cert_pem.c_str(), tls->key_pem.c_str());
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
        auto route = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mu_);
                recorded_.push_back({req.method, req.target, req.get_header_value("Authorization"),
                                     req.get_header_value("Content-Type"), req.body});
            }
            Handler h;
            {
                std::lock_guard<std::mutex> lock(mu_);
                h = handler_;
            }
            if (h) h(req, res);
        };
        server_->set_tcp_nodelay(true);
        server_->Get(".*", route);
        server_->Post(".*", route);
        server_->Put(".*", route);
        server_->Patch(".*", route);
        server_->Delete(".*", route);
        // Binds first to learn the port, then listens on the thread. The wait on is_running lets a
        // request made right after construction be served.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop makes listen_after_bind return, so the join can finish.
    ~FakeServer() {
        server_->stop();
        thread_.join();
    }
    void handle(Handler h) {
        std::lock_guard<std::mutex> lock(mu_);
        handler_ = std::move(h);
    }
    // Returns a copy, so the caller can read it while the server keeps recording.
    std::vector<Recorded> recorded() {
        std::lock_guard<std::mutex> lock(mu_);
        return recorded_;
    }
    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::mutex mu_;
    Handler handler_;
    std::vector<Recorded> recorded_;
    int port_ = 0;
};

}  // namespace tavro::testutil
