#pragma once
// A release site and package registry on 127.0.0.1 for upgrade tests: fixed answers
// by path, and the raw targets of the requests received, in order.
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavro::testing {

class ReleaseSite {
  public:
    ReleaseSite() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mu_);
            targets_.push_back(req.target);
            auto it = routes_.find(req.path);
            if (it == routes_.end()) {
                res.status = 404;
                res.set_content("no such file", "text/plain");
                return;
            }
            res.status = it->second.first;
            res.set_content(it->second.second, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is lost on a server whose accept loop has not started yet.
        while (port_ > 0 && !server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ReleaseSite() {
        server_.stop();
        thread_.join();
    }
    ReleaseSite(const ReleaseSite&) = delete;
    ReleaseSite& operator=(const ReleaseSite&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void serve(const std::string& path, std::string body, int status = 200) {
        std::lock_guard lock(mu_);
        routes_[path] = {status, std::move(body)};
    }

    std::vector<std::string> targets() {
        std::lock_guard lock(mu_);
        return targets_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mu_;
    std::map<std::string, std::pair<int, std::string>> routes_;
    std::vector<std::string> targets_;
};

}  // namespace tavro::testing
