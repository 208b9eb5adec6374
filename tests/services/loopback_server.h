// A small HTTP server on 127.0.0.1 for the services tests: a plain socket loop on an
// ephemeral port, one thread per connection, canned answers per path. It stops by itself
// after `lifetime` seconds (so a test that forgets it cannot hang), or when destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace inkfall::testing {

// Answers HTTP requests from a table of paths and records what was asked. One thread accepts
// connections and starts another for each, which reads the request head, looks up the path, waits
// out the delay, sends the answer and closes. Routes, requests and the thread list are shared
// under one mutex, while the counters are atomic so that tests can poll them. A route must be set
// before it is asked for, or the answer is a 404. The waiting loops check stopping(), so the
// destructor can join the threads soon.
class LoopbackServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    double delaySeconds = 0;  // wait before answering (a slow server)
    bool sendLength = true;   // false: no Content-Length, the body ends when we close
  };
  struct Request {
    std::string path;
    std::string head;  // request line and headers, as received
  };

  explicit LoopbackServer(double lifetime = 20) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below reads back which it was, for
    // url().
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    deadline_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(lifetime * 1000));
    // Started last, because the thread uses the socket and the deadline at once.
    loop_ = std::thread([this] { acceptLoop(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    // The accept loop ends first, so no connection can be added once the list is taken.
    if (loop_.joinable()) loop_.join();
    std::vector<std::thread> conns;
    {
      std::lock_guard lock(mutex_);
      // Taken out under the lock but joined without it: serve() needs the same mutex, and joining
      // while holding it could deadlock.
      conns.swap(connections_);
    }
    for (auto& t : conns) t.join();
    ::close(fd_);
  }

  void route(const std::string& path, Response r) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(r);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connections() const { return accepted_.load(); }
  // Answers sent in full (a slow answer still waiting is not counted).
  int answered() const { return answered_.load(); }

 private:
  bool stopping() const { return stop_ || std::chrono::steady_clock::now() > deadline_; }

  void acceptLoop() {
    while (!stopping()) {
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 20 ms at a time, so a stop is noticed even when nobody connects.
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++accepted_;
      std::lock_guard lock(mutex_);
      // Finished threads stay in the list until the destructor joins them.
      connections_.emplace_back([this, c] { serve(c); });
    }
  }

  void serve(int c) {
    std::string head;
    char buf[4096];
    // The head may come in pieces, so it is gathered up to the blank line that ends it. A request
    // body is not waited for.
    while (head.find("\r\n\r\n") == std::string::npos && !stopping()) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      head.append(buf, size_t(n));
    }
    std::string path;
    size_t sp1 = head.find(' ');
    size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives substr(4, 2), "/a". Without two
    // spaces the path stays empty.
    if (sp2 != std::string::npos) path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    Response r;
    r.status = 404;
    r.body = "not here";
    {
      std::lock_guard lock(mutex_);
      requests_.push_back({path, head});
      // Copied under the lock, so the delay and the sending need no lock and a later route() does
      // not change this answer.
      if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
    }
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(int64_t(r.delaySeconds * 1000));
    while (std::chrono::steady_clock::now() < until && !stopping())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A server that stops during the delay closes the connection without answering or counting it.
    if (!stopping()) {
      std::string out = "HTTP/1.1 " + std::to_string(r.status) +
                        " X\r\nContent-Type: " + r.contentType + "\r\nConnection: close\r\n";
      if (r.sendLength) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
      out += "\r\n" + r.body;
      size_t sent = 0;
      while (sent < out.size()) {
        // send() may take just a part, hence the loop. MSG_NOSIGNAL turns a client that has gone
        // away into an error return, where SIGPIPE would end the test process.
        ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
      }
      ++answered_;
    }
    ::shutdown(c, SHUT_RDWR);
    ::close(c);
  }

  int fd_ = -1;
  int port_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0}, answered_{0};
  std::thread loop_;
  mutable std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::vector<Request> requests_;
  std::vector<std::thread> connections_;
};

}  // namespace inkfall::testing
