#pragma once

#include <stdint.h>

#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/httpbase.h"
#include "webrtc/base/httpcommon.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {

class AsyncResolverInterface;
class StreamPool;

// Performs one HTTP/1.x request at a time over a stream borrowed from a
// pool: adds the default headers, resolves the server's name when needed,
// sends the request and reads the response with HttpBase, and retries once
// when the connection failed before any response arrived. Redirects are
// delivered like any other response. Single-threaded: the client, its
// engine, its resolver callbacks and its pool run on one thread.
class HttpClient : public HttpObserver, public sigslot::has_slots<> {
 public:
  // |pool| (not owned) provides the connections. Without |exchange| the
  // client keeps one of its own.
  HttpClient(const std::string& agent,
             StreamPool* pool,
             HttpExchange* exchange = nullptr);
  // Ends a running request without a signal and returns the stream.
  ~HttpClient() override;

  void set_pool(StreamPool* pool) { pool_ = pool; }

  const std::string& agent() const { return agent_; }

  // The server of the next request; sets the request's Host header.
  void set_server(const SocketAddress& address, bool secure = false);
  const SocketAddress& server() const { return server_; }

  HttpExchange* exchange() { return transaction_; }
  HttpRequestMessage& request() { return transaction_->request; }
  const HttpRequestMessage& request() const { return transaction_->request; }
  HttpResponseMessage& response() { return transaction_->response; }
  const HttpResponseMessage& response() const { return transaction_->response; }

  // Extra connection attempts per request (1).
  void set_retries(int retries) { retries_ = retries; }
  int retries() const { return retries_; }

  // Begins the request described by request(); the response starts over
  // (status 500, no headers) but keeps its body stream. Does nothing while
  // one runs or when the request asks for chunked transfer encoding.
  void start();
  // Forgets the server, clears request and response (bodies included) and
  // ends a running request with HE_OPERATION_CANCELLED.
  void reset();
  // Gives the stream back to the pool when the engine is idle.
  void release();

  // Whether the request may go out once more without harm: nothing of a
  // response has arrived (it would mix with the next one), and the method
  // is idempotent (GET, HEAD) or nothing of the request left the machine.
  bool CanResend() const;

  // "stats time: dns=%d,conn=%d,read=%d,send=%d,total=%d": when the name
  // lookup ended, the stream opened, and the last read and write happened,
  // in milliseconds after the start of the request (-1: never), and the
  // time since that start.
  std::string timing() const;

  const HttpBase& engine() const { return base_; }

  // Emitted once per request, when it ends.
  sigslot::signal2<HttpClient*, HttpErrorCode> SignalRequestDone;

 protected:
  void connect();
  void OnResolveResult(AsyncResolverInterface* resolver);

  // HttpObserver
  HttpErrorCode onHttpHeadersReceived(bool chunked,
                                      uint32_t* data_size) override;
  void onHttpComplete(HttpBaseMode mode, HttpErrorCode err) override;
  void onHttpStreamClosed(HttpErrorCode err) override;

 private:
  std::string agent_;
  StreamPool* pool_;
  HttpBase base_;
  SocketAddress server_;
  HttpExchange* transaction_;
  bool free_transaction_;
  int retries_;
  int attempt_;
  AsyncResolverInterface* resolver_;
  uint32_t start_time_;
  uint32_t dns_time_;

  RTC_DISALLOW_COPY_AND_ASSIGN(HttpClient);
};

}  // namespace rtc
