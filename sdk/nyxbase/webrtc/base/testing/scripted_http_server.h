/*
 * Accepts connections on the caller's socket server, gathers each one's bytes until a request is
 * whole, records it, and then answers as the public fields say. OnAccept hooks every new socket to
 * OnRead, which does the cutting and the replying. The behaviour and response fields are read at
 * the moment of answering, so changing them affects later answers only. Nothing here pumps events:
 * the test has to run the socket server for requests to arrive.
 */
#pragma once

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/socketserver.h"

namespace rtc {

// An HTTP server on 127.0.0.1 in the test's own thread, for the HTTP client
// tests. It reads whole requests (head and Content-Length body) and answers
// each as told: with |response|, not at all (until RespondToAll), or by
// hanging up.
class ScriptedHttpServer : public sigslot::has_slots<> {
 public:
  enum Behaviour { kRespond, kSilent, kHangUp };

  explicit ScriptedHttpServer(SocketServer* ss)
      : listener_(ss->CreateAsyncSocket(kAfInet, kSockStream)) {
    // Port 0 lets the system choose a free port, which address() and port() then report.
    EXPECT_EQ(0, listener_->Bind(SocketAddress("127.0.0.1", 0)));
    EXPECT_EQ(0, listener_->Listen(5));
    listener_->SignalReadEvent.connect(this, &ScriptedHttpServer::OnAccept);
  }

  SocketAddress address() const { return listener_->GetLocalAddress(); }
  int port() const { return listener_->GetLocalAddress().port(); }

  // Answers the requests that got no answer yet.
  void RespondToAll() {
    for (Conn& conn : conns_) {
      if (conn.waiting) {
        conn.socket->Send(response.data(), response.size());
        conn.waiting = false;
      }
    }
  }

  Behaviour behaviour = kRespond;
  std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  // Each request whole: head and body.
  std::vector<std::string> requests;
  int accepted = 0;
  // Ends of connections the client closed.
  int closed_by_peer = 0;

 private:
  // Entries are not removed while the server lives, so a socket outlives its own callbacks even
  // after closing. Handlers find their entry by socket pointer, since growth of the vector moves
  // the entries.
  struct Conn {
    std::unique_ptr<AsyncSocket> socket;
    std::string data;
    bool waiting = false;
  };

  void OnAccept(AsyncSocket* listener) {
    AsyncSocket* socket = listener->Accept(nullptr);
    if (!socket)
      return;
    ++accepted;
    conns_.emplace_back();
    conns_.back().socket.reset(socket);
    socket->SignalReadEvent.connect(this, &ScriptedHttpServer::OnRead);
    socket->SignalCloseEvent.connect(this, &ScriptedHttpServer::OnClose);
  }

  void OnRead(AsyncSocket* socket) {
    Conn* conn = nullptr;
    for (Conn& c : conns_) {
      if (c.socket.get() == socket)
        conn = &c;
    }
    if (!conn)
      return;
    char buffer[4096];
    int n;
    // Drains the socket; 0 means the peer ended the stream, a negative result that nothing more
    // can be read now.
    while ((n = socket->Recv(buffer, sizeof(buffer))) > 0)
      conn->data.append(buffer, n);
    if (n == 0)
      ++closed_by_peer;
    // One read may bring part of a request or several at once, so this loops until the buffer
    // holds no whole one.
    for (;;) {
      const size_t head_end = conn->data.find("\r\n\r\n");
      if (head_end == std::string::npos)
        return;
      size_t length = 0;
      static const char kLength[] = "\r\nContent-Length: ";
      // The match is exact in case and spacing, and one beyond the head belongs to a body and is
      // ignored. Without the header the body length is 0.
      const size_t at = conn->data.find(kLength);
      if (at != std::string::npos && at < head_end)
        length = strtoul(conn->data.c_str() + at + sizeof(kLength) - 1, nullptr,
                         10);
      // With head_end 40 and a length of 5 the request takes 40 + 4 + 5 = 49 bytes; at 48 it waits
      // for the next read.
      if (conn->data.size() < head_end + 4 + length)
        return;
      requests.push_back(conn->data.substr(0, head_end + 4 + length));
      conn->data.erase(0, head_end + 4 + length);
      if (behaviour == kRespond) {
        socket->Send(response.data(), response.size());
      } else if (behaviour == kHangUp) {
        socket->Close();
        return;
      } else {
        conn->waiting = true;
      }
    }
  }

  void OnClose(AsyncSocket*, int) { ++closed_by_peer; }

  std::unique_ptr<AsyncSocket> listener_;
  std::vector<Conn> conns_;
};

}  // namespace rtc
