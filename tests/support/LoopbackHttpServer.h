/*
 * Answers HTTP requests from one background thread, which polls for a connection, reads a request,
 * passes it to the test's handler and sends the reply before it takes the next. The handler
 * therefore runs on the server's thread, and whatever it shares with the test needs its own
 * guarding. The request count and the bodies cross threads through an atomic and a mutex.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the web facility: a free port picked by
// the kernel, one thread, one request per connection. The test decides every answer (status,
// type, body, a delay before answering, a Location header). Stops with its object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class LoopbackHttpServer {
 public:
  struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    int delayMillis = 0;    // before the answer (a stall)
    std::string location;   // for redirects
  };
  using Handler = std::function<Reply(const std::string& method, const std::string& path, const std::string& body)>;

  explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    // On failure no thread starts and port() stays 0; the destructor copes with both states.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) return;
    // After a bind to port 0 only the socket knows the real number, so it is read back before the
    // thread starts.
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~LoopbackHttpServer() {
    stop_ = true;
    // Join before closing: Run still polls fd_ until it sees stop_, which an idle server does
    // within about 20 ms.
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_.load(); }
  std::vector<std::string> bodies() {
    std::lock_guard<std::mutex> l(m_);
    return bodies_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      Serve(c);
      ::close(c);
    }
  }

  void Serve(int c) {
    std::string in;
    char buf[4096];
    size_t headerEnd = std::string::npos, contentLength = 0;
    // A client that sends too little holds the thread for two seconds at most. After that, a
    // request with complete headers is served with the body received so far.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) {
        if (stop_) return;
        continue;
      }
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, size_t(n));
      // The blank line may be split between two reads, so the search covers all the input
      // gathered. Header names ignore case, hence the lowered copy; 15 is the length of
      // "content-length:", and stoul skips the space after it.
      if (headerEnd == std::string::npos && (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
        const size_t cl = Lower(in.substr(0, headerEnd)).find("content-length:");
        if (cl != std::string::npos) contentLength = std::stoul(in.substr(cl + 15));
      }
      if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + contentLength) break;
    }
    if (headerEnd == std::string::npos) return;
    // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so the path starts at 5 and is 7 - 4 - 1 =
    // 2 characters long.
    const size_t sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
    const std::string method = in.substr(0, sp1), path = in.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string body = in.substr(headerEnd + 4, contentLength);
    // Counted and stored before the handler runs, so a client that has its answer also finds its
    // request on record.
    ++requests_;
    {
      std::lock_guard<std::mutex> l(m_);
      bodies_.push_back(body);
    }
    const Reply r = handler_(method, path, body);
    // Sleeps in slices of 10 ms so that stopping the server cuts a stall short. A delay of 25
    // rounds up to three slices.
    for (int waited = 0; waited < r.delayMillis && !stop_; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: " + r.contentType +
                      "\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n";
    if (!r.location.empty()) out += "Location: " + r.location + "\r\n";
    out += "\r\n" + r.body;
    size_t sent = 0;
    while (sent < out.size()) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung
      // up into an error return instead of a SIGPIPE, which would end the test process.
      const ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
  }

  static std::string Lower(std::string s) {
    for (char& ch : s) ch = char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    return s;
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex m_;
  std::vector<std::string> bodies_;
};

}  // namespace test_support
