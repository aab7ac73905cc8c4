#include "webrtc/ice/base/tcpport.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/packetsocketfactory.h"

namespace cricket {

#define LOG_PORT(sev) LOG(sev) << "Jingle:" << ToString() << ": "
#define LOG_CONN(sev) LOG(sev) << "Jingle:" << ToString() << ": "

namespace {

// How long a connection whose socket closed still counts as writable.
const int kReconnectionTimeoutMs = 5000;
const int kErrorBrokenPipe = 32;

}  // namespace

TCPPort* TCPPort::Create(rtc::Thread* thread,
                         rtc::PacketSocketFactory* factory,
                         rtc::Network* network,
                         const rtc::IPAddress& ip,
                         uint16_t min_port,
                         uint16_t max_port,
                         const std::string& username,
                         const std::string& password,
                         bool allow_listen) {
  TCPPort* port = new TCPPort(thread, factory, network, ip, min_port, max_port,
                              username, password, allow_listen);
  if (!port->Init()) {
    delete port;
    return nullptr;
  }
  return port;
}

TCPPort::TCPPort(rtc::Thread* thread,
                 rtc::PacketSocketFactory* factory,
                 rtc::Network* network,
                 const rtc::IPAddress& ip,
                 uint16_t min_port,
                 uint16_t max_port,
                 const std::string& username,
                 const std::string& password,
                 bool allow_listen)
    : Port(thread, LOCAL_PORT_TYPE, factory, network, ip, min_port, max_port,
           username, password),
      allow_listen_(allow_listen),
      socket_(nullptr),
      error_(0) {}

bool TCPPort::Init() {
  if (!allow_listen_)
    return true;
  socket_ = socket_factory()->CreateServerTcpSocket(
      rtc::SocketAddress(ip(), 0), min_port(), max_port(), 0);
  if (!socket_) {
    LOG_PORT(LS_ERROR) << "TCP socket creation failed.";
    return false;
  }
  socket_->SignalNewConnection.connect(this, &TCPPort::OnNewConnection);
  socket_->SignalAddressReady.connect(this, &TCPPort::OnAddressReady);
  return true;
}

TCPPort::~TCPPort() {
  delete socket_;
  for (Incoming& in : incoming_)
    delete in.socket;
  incoming_.clear();
}

void TCPPort::AddPassiveCandidate(const rtc::SocketAddress& address) {
  AddAddress(address, address, rtc::SocketAddress(), TCP_PROTOCOL_NAME,
             TCPTYPE_PASSIVE_STR, LOCAL_PORT_TYPE, ICE_TYPE_PREFERENCE_HOST_TCP,
             0, true);
}

void TCPPort::PrepareAddress() {
  if (socket_) {
    LOG(LS_VERBOSE) << "Preparing TCP address, current state: "
                    << static_cast<int>(socket_->GetState());
    if (socket_->GetState() == rtc::AsyncPacketSocket::STATE_BOUND ||
        socket_->GetState() == rtc::AsyncPacketSocket::STATE_CLOSED) {
      AddPassiveCandidate(socket_->GetLocalAddress());
    }
  } else {
    LOG_PORT(LS_INFO) << "Not listening due to firewall restrictions.";
    rtc::SocketAddress active(ip(), 0);
    AddAddress(active, active, rtc::SocketAddress(), TCP_PROTOCOL_NAME,
               TCPTYPE_ACTIVE_STR, LOCAL_PORT_TYPE,
               ICE_TYPE_PREFERENCE_HOST_TCP, 0, true);
  }
}

void TCPPort::OnAddressReady(rtc::AsyncPacketSocket* /*socket*/,
                             const rtc::SocketAddress& address) {
  AddPassiveCandidate(address);
}

void TCPPort::OnNewConnection(rtc::AsyncPacketSocket* /*socket*/,
                              rtc::AsyncPacketSocket* new_socket) {
  Incoming incoming;
  incoming.addr = new_socket->GetRemoteAddress();
  incoming.socket = new_socket;
  new_socket->SignalReadPacket.connect(this, &TCPPort::OnReadPacket);
  new_socket->SignalReadyToSend.connect(this, &TCPPort::OnReadyToSend);
  LOG_PORT(LS_VERBOSE) << "Accepted connection from "
                       << incoming.addr.ToString();
  incoming_.push_back(incoming);
}

rtc::AsyncPacketSocket* TCPPort::GetIncoming(const rtc::SocketAddress& addr,
                                             bool remove) {
  for (auto it = incoming_.begin(); it != incoming_.end(); ++it) {
    if (it->addr == addr) {
      rtc::AsyncPacketSocket* socket = it->socket;
      if (remove)
        incoming_.erase(it);
      return socket;
    }
  }
  return nullptr;
}

Connection* TCPPort::CreateConnection(const Candidate& address,
                                      CandidateOrigin origin) {
  if (address.protocol() != TCP_PROTOCOL_NAME &&
      address.protocol() != SSLTCP_PROTOCOL_NAME) {
    return nullptr;
  }
  if (address.tcptype() == TCPTYPE_ACTIVE_STR ||
      (address.tcptype().empty() && address.address().port() == 0)) {
    return nullptr;
  }
  if (origin == FROM_OTHER_PORT)
    return nullptr;
  if (address.protocol() == SSLTCP_PROTOCOL_NAME && origin == FROM_THIS_PORT)
    return nullptr;
  if (!IsCompatibleAddress(address.address()))
    return nullptr;
  TCPConnection* conn = nullptr;
  if (rtc::AsyncPacketSocket* socket = GetIncoming(address.address(), true)) {
    socket->SignalReadPacket.disconnect(this);
    conn = new TCPConnection(this, address, socket);
  } else {
    conn = new TCPConnection(this, address);
  }
  AddConnection(conn);
  return conn;
}

int TCPPort::SendTo(const void* data,
                    size_t size,
                    const rtc::SocketAddress& addr,
                    const rtc::PacketOptions& options,
                    bool /*payload*/) {
  rtc::AsyncPacketSocket* socket = nullptr;
  if (TCPConnection* conn = static_cast<TCPConnection*>(GetConnection(addr))) {
    if (!conn->connected()) {
      conn->MaybeReconnect();
      return -1;
    }
    socket = conn->socket();
  } else {
    socket = GetIncoming(addr, false);
  }
  if (!socket) {
    LOG_PORT(LS_ERROR) << "Attempted to send to an unknown destination, "
                       << addr.ToString();
    return -1;
  }
  int sent = socket->Send(data, size, options);
  if (sent < 0) {
    error_ = socket->GetError();
    LOG_PORT(LS_ERROR) << "TCP send of " << size
                       << " bytes failed with error " << error_;
  }
  return sent;
}

int TCPPort::SetOption(rtc::Socket::Option opt, int value) {
  return socket_ ? socket_->SetOption(opt, value) : -1;
}

int TCPPort::GetOption(rtc::Socket::Option opt, int* value) {
  return socket_ ? socket_->GetOption(opt, value) : -1;
}

void TCPPort::OnReadPacket(rtc::AsyncPacketSocket* /*socket*/,
                           const char* data,
                           size_t size,
                           const rtc::SocketAddress& remote_addr,
                           const rtc::PacketTime& /*packet_time*/) {
  Port::OnReadPacket(data, size, remote_addr, PROTO_TCP);
}

void TCPPort::OnReadyToSend(rtc::AsyncPacketSocket* /*socket*/) {
  Port::OnReadyToSend();
}

TCPConnection::TCPConnection(TCPPort* port,
                             const Candidate& candidate,
                             rtc::AsyncPacketSocket* socket)
    : Connection(port, 0, candidate),
      tcp_port_(port),
      socket_(socket),
      error_(0),
      outgoing_(socket == nullptr),
      connection_pending_(false),
      pretending_to_be_writable_(false),
      reconnection_timeout_(kReconnectionTimeoutMs) {
  if (outgoing_) {
    CreateOutgoingTcpSocket();
  } else {
    LOG_CONN(LS_VERBOSE) << "socket ipaddr: "
                         << socket_->GetLocalAddress().ToString()
                         << ",port() ip:" << port->ip().ToString();
    ConnectSocketSignals(socket_);
  }
}

TCPConnection::~TCPConnection() {
  delete socket_;
}

void TCPConnection::CreateOutgoingTcpSocket() {
  int opts = remote_candidate().protocol() == SSLTCP_PROTOCOL_NAME
                 ? rtc::PacketSocketFactory::OPT_SSLTCP
                 : 0;
  delete socket_;
  socket_ = tcp_port_->socket_factory()->CreateClientTcpSocket(
      rtc::SocketAddress(tcp_port_->ip(), 0), remote_candidate().address(),
      tcp_port_->proxy(), tcp_port_->user_agent(), opts);
  if (socket_) {
    LOG_CONN(LS_VERBOSE) << "Connecting from "
                         << socket_->GetLocalAddress().ToString() << " to "
                         << remote_candidate().address().ToString();
    set_connected(false);
    connection_pending_ = true;
    ConnectSocketSignals(socket_);
  } else {
    LOG_CONN(LS_WARNING) << "Failed to create connection to "
                         << remote_candidate().address().ToString();
  }
}

void TCPConnection::ConnectSocketSignals(rtc::AsyncPacketSocket* socket) {
  if (outgoing_)
    socket->SignalConnect.connect(this, &TCPConnection::OnConnect);
  socket->SignalReadPacket.connect(this, &TCPConnection::OnReadPacket);
  socket->SignalReadyToSend.connect(this, &TCPConnection::OnReadyToSend);
  socket->SignalClose.connect(this, &TCPConnection::OnClose);
}

void TCPConnection::OnConnect(rtc::AsyncPacketSocket* socket) {
  const rtc::IPAddress socket_ip = socket->GetLocalAddress().ipaddr();
  if (socket_ip == tcp_port_->ip()) {
    LOG_CONN(LS_VERBOSE) << "Connection established to "
                         << socket->GetRemoteAddress().ToString();
    set_connected(true);
    connection_pending_ = false;
  } else {
    LOG_CONN(LS_WARNING) << "Dropping connection as TCP socket bound to IP "
                         << socket_ip.ToString()
                         << ", different from the local candidate IP "
                         << tcp_port_->ip().ToString();
    socket->Close();
  }
}

void TCPConnection::OnClose(rtc::AsyncPacketSocket* /*socket*/, int error) {
  LOG_CONN(LS_INFO) << "Connection closed with error " << error;
  if (connected()) {
    set_connected(false);
    pretending_to_be_writable_ = true;
    tcp_port_->thread()->PostDelayed(reconnection_timeout_, this,
                                     MSG_TCPCONNECTION_DELAYED_ONCLOSE);
  }
}

void TCPConnection::MaybeReconnect() {
  if (connected() || connection_pending_ || !outgoing_)
    return;
  LOG_CONN(LS_INFO) << "TCP Connection with remote is closed, "
                    << "trying to reconnect";
  CreateOutgoingTcpSocket();
  error_ = kErrorBrokenPipe;
}

void TCPConnection::OnMessage(rtc::Message* pmsg) {
  if (pmsg->message_id == MSG_TCPCONNECTION_DELAYED_ONCLOSE) {
    if (pretending_to_be_writable_)
      set_write_state(STATE_WRITE_TIMEOUT);
    return;
  }
  Connection::OnMessage(pmsg);
}

void TCPConnection::OnConnectionRequestResponse(ConnectionCheckRequest* req,
                                                StunMessage* response) {
  pretending_to_be_writable_ = false;
  Connection::OnConnectionRequestResponse(req, response);
}

int TCPConnection::Send(const void* data,
                        size_t size,
                        const rtc::PacketOptions& options) {
  if (!socket_) {
    error_ = rtc::kWsaENotConn;
    return -1;
  }
  if (!connected()) {
    MaybeReconnect();
    return -1;
  }
  if (pretending_to_be_writable_ || write_state() != STATE_WRITABLE) {
    error_ = rtc::kWsaEWouldBlock;
    return -1;
  }
  int sent = socket_->Send(data, size, options);
  if (sent < 0)
    error_ = socket_->GetError();
  CountSent(sent, size);
  return sent;
}

void TCPConnection::OnReadPacket(rtc::AsyncPacketSocket* /*socket*/,
                                 const char* data,
                                 size_t size,
                                 const rtc::SocketAddress& /*remote_addr*/,
                                 const rtc::PacketTime& packet_time) {
  Connection::OnReadPacket(data, size, packet_time);
}

void TCPConnection::OnReadyToSend(rtc::AsyncPacketSocket* /*socket*/) {
  Connection::OnReadyToSend();
}

}  // namespace cricket
