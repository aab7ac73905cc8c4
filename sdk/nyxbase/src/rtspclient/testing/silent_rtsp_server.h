/*
 * The constructor binds a loopback socket and starts a thread in Run, which polls a wake pipe, the
 * listening socket and the accepted clients together. Bytes collect per connection until a blank
 * line ends a request, then Answer writes the reply and raises the counter for its method. That
 * counter map is shared with the caller's thread and guarded by the mutex. Destruction wakes the
 * loop through the pipe and joins the thread before closing the descriptors it uses.
 */
#pragma once

// An RTSP server on 127.0.0.1 that answers OPTIONS, DESCRIBE (an H.264
// video and an A-law audio track), SETUP, PLAY and the rest with 200 OK and
// never sends a single RTP packet: a camera whose stream never comes. It
// runs on a thread of its own for the lifetime of the object and counts the
// requests it answered.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rtcimp {
namespace testing {

class SilentRtspServer {
 public:
  SilentRtspServer() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the kernel picks a free one; getsockname then reads it back for url().
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // A failure in any step returns with port_ still -1 and no thread, which ok() reports as
    // false.
    if (listen_ < 0 ||
        bind(listen_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listen_, 4) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) !=
            0 ||
        pipe(wake_) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    // Started last, because Run reads the descriptors and port_ without a lock.
    thread_ = std::thread([this] { Run(); });
  }
  ~SilentRtspServer() {
    if (thread_.joinable()) {
      const char byte = 0;
      (void)!write(wake_[1], &byte, 1);
      thread_.join();
    }
    for (int fd : {listen_, wake_[0], wake_[1]}) {
      if (fd >= 0)
        close(fd);
    }
  }

  bool ok() const { return port_ > 0; }
  std::string url() const {
    return "rtsp://127.0.0.1:" + std::to_string(port_) + "/silent";
  }
  // How many requests of |method| were answered.
  int answered(const std::string& method) {
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] inserts a zero for a method not seen yet, so this cannot be const.
    return answered_[method];
  }

 private:
  void Run() {
    std::vector<int> clients;
    std::map<int, std::string> pending;
    while (true) {
      // Rebuilt each round: slots 0 and 1 are fixed and clients start at 2, so a client accepted
      // below is first read in the next round.
      std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
      for (int c : clients)
        fds.push_back({c, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0)
        break;
      if (fds[0].revents)
        break;
      if (fds[1].revents & POLLIN) {
        const int c = accept(listen_, nullptr, nullptr);
        if (c >= 0)
          clients.push_back(c);
      }
      for (size_t i = 2; i < fds.size(); ++i) {
        if (!fds[i].revents)
          continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
        if (n <= 0) {
          close(fds[i].fd);
          // The kernel may reuse this descriptor number, and leftover bytes would then start the
          // next client's request.
          pending.erase(fds[i].fd);
          clients.erase(std::find(clients.begin(), clients.end(), fds[i].fd));
          continue;
        }
        std::string& in = pending[fds[i].fd];
        in.append(buffer, static_cast<size_t>(n));
        size_t end;
        // One read may hold several requests or part of one; an unfinished tail waits in pending
        // for more bytes.
        while ((end = in.find("\r\n\r\n")) != std::string::npos) {
          Answer(fds[i].fd, in.substr(0, end));
          in.erase(0, end + 4);
        }
      }
    }
    for (int c : clients)
      close(c);
  }

  // The value of header |name| in |request|, or empty.
  static std::string Header(const std::string& request,
                            const std::string& name) {
    const size_t at = request.find("\r\n" + name + ":");
    if (at == std::string::npos)
      return std::string();
    // Skips CRLF, the name and the colon: for "CSeq" that is 2 + 4 + 1 = 7 characters.
    size_t begin = at + name.size() + 3;
    while (begin < request.size() && request[begin] == ' ')
      ++begin;
    // For the last header no CRLF is found, and substr clips the huge length to the end of the
    // request.
    return request.substr(begin, request.find("\r\n", begin) - begin);
  }

  void Answer(int fd, const std::string& request) {
    const std::string method = request.substr(0, request.find(' '));
    std::string head =
        "RTSP/1.0 200 OK\r\nCSeq: " + Header(request, "CSeq") + "\r\n";
    std::string body;
    if (method == "OPTIONS") {
      head +=
          "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, "
          "GET_PARAMETER\r\n";
    } else if (method == "DESCRIBE") {
      body =
          "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=silent\r\n"
          "c=IN IP4 127.0.0.1\r\nt=0 0\r\n"
          "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
          "a=fmtp:96 packetization-mode=1\r\na=control:track0\r\n"
          "m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n"
          "a=control:track1\r\n";
      head +=
          "Content-Type: application/sdp\r\nContent-Base: " + url() + "/\r\n";
    } else if (method == "SETUP") {
      head += "Transport: " + Header(request, "Transport") +
              "\r\nSession: 5150;timeout=60\r\n";
    } else if (method == "PLAY") {
      head += "Session: 5150\r\n";
    }
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    const std::string reply = head + body;
    (void)!write(fd, reply.data(), reply.size());
    // Counted after the write, so a client can hold the reply just before answered() includes it.
    std::lock_guard<std::mutex> lock(mutex_);
    ++answered_[method];
  }

  int listen_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, int> answered_;
};

}  // namespace testing
}  // namespace rtcimp
