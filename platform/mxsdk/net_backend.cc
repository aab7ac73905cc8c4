// The network backend: one TLS connection (1.2 or later, the peer verified
// against the system's roots and the server file's own CA) to the server
// file's first Connector, newline-delimited JSON both ways. Requests are
// written as {"op", "key", "args"}; a receiver thread reads the events and
// calls the registered callbacks, and reconnects (signing in again) when the
// connection drops.

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <json/json.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "mxsdk/mx_library.h"
#include "mxsdk/net_events.h"
#include "mxsdk/net_timeout.h"

namespace mxsdk {
namespace {

std::atomic<int> g_timeoutMs{kDefaultNetworkTimeoutMs};

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineFromNow() {
  return Clock::now() + std::chrono::milliseconds(g_timeoutMs.load());
}

// Waits until |fd| is ready for |events|; false once |deadline| passed or
// the wait failed.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return false;
    pollfd p = {fd, events, 0};
    const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (n > 0)
      return true;
    if (n < 0 && errno != EINTR)
      return false;
  }
}

// Connects |fd| (non-blocking) to |address| within |deadline|.
bool ConnectBefore(int fd, const sockaddr* address, socklen_t length,
                   Clock::time_point deadline) {
  if (connect(fd, address, length) == 0)
    return true;
  if (errno != EINPROGRESS || !WaitReady(fd, POLLOUT, deadline))
    return false;
  int error = 0;
  socklen_t size = sizeof(error);
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// The TLS handshake on the non-blocking |ssl| within |deadline|.
bool HandshakeBefore(SSL* ssl, int fd, Clock::time_point deadline) {
  for (;;) {
    const int r = SSL_connect(ssl);
    if (r == 1)
      return true;
    const int error = SSL_get_error(ssl, r);
    if (error == SSL_ERROR_WANT_READ && WaitReady(fd, POLLIN, deadline))
      continue;
    if (error == SSL_ERROR_WANT_WRITE && WaitReady(fd, POLLOUT, deadline))
      continue;
    return false;
  }
}

// The connection states the library reports through onConnectState.
enum ConnectCode { kConnecting = 0, kConnected = 1, kDisconnected = 2 };

struct ServerConfig {
  std::string host;
  int port = 0;
  std::string ca;  // path of a PEM file of further roots (optional)
};

// The text of the first <name>...</name> inside |xml|, from |from| on.
std::string Element(const std::string& xml, const std::string& name, size_t from = 0,
                    size_t* end = nullptr) {
  const std::string open = "<" + name + ">";
  const std::string close = "</" + name + ">";
  const size_t a = xml.find(open, from);
  if (a == std::string::npos)
    return std::string();
  const size_t b = xml.find(close, a + open.size());
  if (b == std::string::npos)
    return std::string();
  if (end)
    *end = b + close.size();
  std::string text = xml.substr(a + open.size(), b - a - open.size());
  const size_t first = text.find_first_not_of(" \t\r\n");
  const size_t last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool ReadServerFile(const std::string& path, ServerConfig* config) {
  std::ifstream in(path);
  if (!in)
    return false;
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  if (xml.find("<ServerAddr") == std::string::npos)
    return false;
  const std::string connector = Element(xml, "Connector");
  config->host = Element(connector, "host");
  const std::string port = Element(connector, "port");
  config->port = std::atoi(port.c_str());
  config->ca = Element(xml, "ca");
  return !config->host.empty() && config->port > 0 && config->port < 65536;
}

std::string ToJsonLine(const Call& call, uint32_t key) {
  Json::Value line(Json::objectValue);
  line["op"] = call.function;
  if (call.keyed)
    line["key"] = key;
  Json::Value args(Json::arrayValue);
  for (const Arg& a : call.args) {
    switch (a.kind) {
      case Arg::kInt:
      case Arg::kInt64:
        args.append(static_cast<Json::Int64>(a.i));
        break;
      case Arg::kDouble:
        args.append(a.d);
        break;
      case Arg::kText:
        args.append(a.bytes);
        break;
      case Arg::kNullText:
      case Arg::kPointer:
        args.append(Json::Value());
        break;
      case Arg::kBytes: {
        // Records go as their hex image; the service reads the fields it needs.
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(a.bytes.size() * 2);
        for (unsigned char ch : a.bytes) {
          hex.push_back(kHex[ch >> 4]);
          hex.push_back(kHex[ch & 15]);
        }
        Json::Value bytes(Json::objectValue);
        bytes["hex"] = hex;
        args.append(bytes);
        break;
      }
    }
  }
  line["args"] = args;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, line) + "\n";
}

class NetBackend : public Backend {
 public:
  ~NetBackend() override { Uninitialize(); }

  int Initialize() override { return 0; }

  void Uninitialize() override {
    stop_ = true;
    if (receiver_.joinable())
      receiver_.join();
    Close();
  }

  int Handle(Call& call, uint32_t* key) override {
    if (call.function == "Login")
      return Login(call);
    if (call.function == "Logout") {
      Send(ToJsonLine(call, 0));
      stop_ = true;
      if (receiver_.joinable())
        receiver_.join();
      Close();
      return 0;
    }
    if (call.keyed)
      *key = nextKey_.fetch_add(1);
    std::string line = ToJsonLine(call, *key);
    if (call.msgIdOut) {
      // The message's id is ours: the service keeps it for withdrawals.
      const std::string id = messagePrefix_ + std::to_string(*key);
      WriteField(call.msgIdOut, MXSDK_MSGID_BUFFER, id);
      line.insert(1, "\"msgId\":\"" + id + "\",");
    }
    return Send(line) ? 0 : MXSDK_ERR_NETWORK;
  }

 private:
  int Login(const Call& call) {
    if (receiver_.joinable()) {
      // Signed in already with these texts: nothing to do. Another user
      // (a guest's next join signs in under a new id) starts over, so
      // that the service answers it and the caller hears its state.
      if (running_ && !refused_ && ToJsonLine(call, 0) == loginLine_)
        return 0;
      // Or the service refused the last sign-in: start over.
      stop_ = true;
      receiver_.join();
      Close();
    }
    ServerConfig config;
    if (!ReadServerFile(Library::Get().serverFile(), &config))
      return MXSDK_ERR_BAD_ARGUMENT;
    config_ = config;
    loginLine_ = ToJsonLine(call, 0);
    if (!Connect())
      return MXSDK_ERR_NETWORK;
    if (!Send(loginLine_)) {
      Close();
      return MXSDK_ERR_NETWORK;
    }
    stop_ = false;
    refused_ = false;
    running_ = true;
    receiver_ = std::thread([this] { Receive(); });
    return 0;
  }

  bool Connect() {
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(config_.host.c_str(), std::to_string(config_.port).c_str(), &hints,
                    &found) != 0)
      return false;
    // One deadline for the connection and its handshake.
    const Clock::time_point deadline = DeadlineFromNow();
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
      fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd >= 0 && !ConnectBefore(fd, a->ai_addr, a->ai_addrlen, deadline)) {
        close(fd);
        fd = -1;
      }
    }
    freeaddrinfo(found);
    if (fd < 0)
      return false;
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx);
    if (!config_.ca.empty())
      SSL_CTX_load_verify_locations(ctx, config_.ca.c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL* ssl = SSL_new(ctx);
    SSL_CTX_free(ctx);  // the connection keeps its own reference
    in_addr probe;
    if (inet_pton(AF_INET, config_.host.c_str(), &probe) == 1) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), config_.host.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl, config_.host.c_str());
      SSL_set1_host(ssl, config_.host.c_str());
    }
    SSL_set_fd(ssl, fd);
    if (!HandshakeBefore(ssl, fd, deadline)) {
      ERR_clear_error();
      SSL_free(ssl);
      close(fd);
      return false;
    }
    std::lock_guard<std::mutex> lock(io_);
    ssl_ = ssl;
    fd_ = fd;
    return true;
  }

  void Close() {
    std::lock_guard<std::mutex> lock(io_);
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }

  // Writes the whole line within the time-out; the connection's reads and
  // writes share io_. A line cut short leaves the stream unreadable for the
  // service, so a write that runs out of time ends the connection, and the
  // receiver connects and signs in again.
  bool Send(const std::string& line) {
    std::lock_guard<std::mutex> lock(io_);
    const Clock::time_point deadline = DeadlineFromNow();
    size_t done = 0;
    while (ssl_ && done < line.size()) {
      const int n = SSL_write(ssl_, line.data() + done, static_cast<int>(line.size() - done));
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      const int error = SSL_get_error(ssl_, n);
      if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ)
        return false;
      if (!WaitReady(fd_, error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN, deadline)) {
        shutdown(fd_, SHUT_RDWR);
        return false;
      }
    }
    return ssl_ != nullptr;
  }

  // Reads what is there; false when the connection ended.
  bool ReadSome(std::string* buffer) {
    std::lock_guard<std::mutex> lock(io_);
    if (!ssl_)
      return false;
    char chunk[16384];
    for (;;) {
      const int n = SSL_read(ssl_, chunk, sizeof(chunk));
      if (n > 0) {
        buffer->append(chunk, static_cast<size_t>(n));
        continue;
      }
      const int error = SSL_get_error(ssl_, n);
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
        return true;
      ERR_clear_error();
      return false;
    }
  }

  void Receive() {
    struct Ended {
      std::atomic<bool>& running;
      ~Ended() { running = false; }
    } ended{running_};
    std::string buffer;
    // Lines longer than any event the service sends are dropped whole.
    constexpr size_t kMaxLine = 1 << 20;
    while (!stop_) {
      int fd;
      {
        std::lock_guard<std::mutex> lock(io_);
        fd = fd_;
      }
      bool alive = fd >= 0;
      if (alive) {
        pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, 50);
        alive = ReadSome(&buffer);
      }
      size_t start = 0;
      for (size_t nl; (nl = buffer.find('\n', start)) != std::string::npos; start = nl + 1) {
        DeliverEventLine(buffer.substr(start, nl - start), Library::Get().tables(),
                         [this](int code) {
                           if (code == kConnected)
                             refused_ = false;
                           else if (code == kDisconnected)
                             refused_ = true;  // the service turned the sign-in down
                         });
      }
      buffer.erase(0, start);
      if (buffer.size() > kMaxLine)
        buffer.clear();
      if (!alive && refused_) {
        // Signing in again with what the service refused would only be
        // refused again: stay disconnected until the next Login.
        Close();
        return;
      }
      if (!alive)
        Reconnect(&buffer);
    }
  }

  void Reconnect(std::string* buffer) {
    Close();
    buffer->clear();
    const Tables tables = Library::Get().tables();
    if (tables.general && tables.general->onConnectState)
      tables.general->onConnectState(kDisconnected, 0);
    int waitMs = 100;
    while (!stop_) {
      // Back off up to 5 s between attempts, checking for a stop meanwhile.
      for (int slept = 0; slept < waitMs && !stop_; slept += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      waitMs = std::min(waitMs * 2, 5000);
      if (tables.general && tables.general->onConnectState)
        tables.general->onConnectState(kConnecting, 0);
      if (Connect() && Send(loginLine_))
        return;
      Close();
    }
  }

  ServerConfig config_;
  std::string loginLine_;
  const std::string messagePrefix_ =
      "m" + std::to_string(getpid()) + "-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000) +
      "-";
  std::atomic<uint32_t> nextKey_{1};
  std::atomic<bool> stop_{false};
  std::atomic<bool> refused_{false};
  std::atomic<bool> running_{false};
  std::mutex io_;
  SSL* ssl_ = nullptr;
  int fd_ = -1;
  std::thread receiver_;
};

}  // namespace

void SetNetworkTimeoutMs(int ms) {
  g_timeoutMs = ms > 0 ? ms : kDefaultNetworkTimeoutMs;
}

int NetworkTimeoutMs() {
  return g_timeoutMs.load();
}

std::unique_ptr<Backend> MakeNetworkBackend() {
  return std::make_unique<NetBackend>();
}

}  // namespace mxsdk
