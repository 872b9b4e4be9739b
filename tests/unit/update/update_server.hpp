// A stand-in update server on 127.0.0.1: serves fixed bodies, counts the
// requests for each, and can cut a body off half-way.
#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace brightfold::update::testing {

class UpdateServer {
public:
    UpdateServer() {
        server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++hits_[req.matches[1]];
            auto it = files_.find(req.matches[1]);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            if (cutOff_.count(it->first)) {
                // Announce the whole body, send half of it, then drop the line.
                auto body = std::make_shared<std::string>(it->second);
                res.set_content_provider(body->size(), "application/octet-stream",
                                         [body](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset >= body->size() / 2) return false;
                                             sink.write(body->data(), body->size() / 2);
                                             return true;
                                         });
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The socket is bound and listening already; requests queue until accepted.
    }
    ~UpdateServer() {
        server_.stop();
        thread_.join();
    }
    void put(const std::string& name, std::string body, bool cutOff = false) {
        std::lock_guard lock(mutex_);
        files_[name] = std::move(body);
        if (cutOff) {
            cutOff_.insert(name);
        } else {
            cutOff_.erase(name);
        }
    }
    int hits(const std::string& name) {
        std::lock_guard lock(mutex_);
        return hits_[name];
    }
    std::string url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::set<std::string> cutOff_;
    std::map<std::string, int> hits_;
};

}  // namespace brightfold::update::testing
