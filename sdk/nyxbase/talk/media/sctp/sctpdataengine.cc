/*
 * Carries data channel messages over SCTP using the usrsctp stack, with packets handed to and from
 * the stack in memory instead of through a network socket. Both directions meet in one queue per
 * channel: SendData and OnPacketReceived call into the stack, its callbacks look the channel up by
 * id and queue a StackEvent, and HandleStackEvents later sends the packet out or delivers the
 * message or notification. Events raised elsewhere, such as by a timer tick, reach the channel's
 * thread through a posted message. Engines share one process-wide stack, which the first starts
 * and the last finishes. Closing a stream moves its id from open to queued to sent until the
 * peer's reset arrives.
 */
#include "talk/media/sctp/sctpdataengine.h"

#include <arpa/inet.h>
#include <errno.h>
#include <stddef.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <usrsctp.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "talk/media/base/constants.h"
#include "talk/media/base/streamparams.h"
#include "talk/media/sctp/sctptimerdriver.h"
#include "webrtc/base/buffer.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"

namespace cricket {

namespace {

// Codec parameter that carries an SCTP port. The engine sets it on its own codec, and
// SetRecvCodecs and SetSendCodecs read it into the local and remote port.
const char kSctpPortParam[] = "x-google-port";

// The channel whose call into the stack this thread is in, if any: its
// callbacks meanwhile only queue, and the call handles them on return.
thread_local SctpDataMediaChannel* t_stack_caller = nullptr;

}  // namespace

// Around a call into the stack on the channel's thread.
class SctpDataMediaChannel::StackCall {
 public:
  // Remembers the marker it replaces, so that leaving the scope puts back exactly what was there
  // before.
  explicit StackCall(SctpDataMediaChannel* channel)
      : channel_(channel), outer_(t_stack_caller) {
    t_stack_caller = channel;
  }
  // Runs once the stack function has returned, so handlers never run inside a stack callback. The
  // marker is restored before the queue is drained: a handler may call the stack without a
  // StackCall around it, as a stream reset does, and events raised then go by the ordinary posting
  // rule.
  ~StackCall() {
    t_stack_caller = outer_;
    channel_->HandleStackEvents();
  }

 private:
  SctpDataMediaChannel* const channel_;
  // Null when no other stack call was marked on this thread.
  SctpDataMediaChannel* const outer_;
};

namespace {

// Process-wide state of the SCTP stack.
std::mutex g_engines_mutex;
// Guarded by g_engines_mutex. Going from 0 to 1 starts the stack, going from 1 to 0 finishes it,
// and the steps between only count.
int usrsctp_engines_count = 0;
// Read when the stack starts; changing it while an engine lives affects only the next start.
bool g_manual_timers = false;
// The stack's timers tick every 10 ms, as its own timer thread would move
// them. Created with the first engine, kept for the process.
SctpTimerDriver* g_timer_driver = nullptr;
// How the running stack was actually started. The last engine's destructor goes by this and not by
// g_manual_timers, which may have changed since, so it stops the driver only if it was started.
bool g_timers_driven = false;
// Serves both as the driver's period and as the step in which the last engine moves the timers by
// hand while the stack finishes.
const uint32_t kTimerTickMs = 10;
// Atomic because the output callback reads it on whatever thread the stack runs, while the setter
// takes no lock.
std::atomic<SctpDataEngine::ForeignOutput> g_foreign_output{nullptr};

// For the log only: the set {5, 1, 2} gives "1, 2, 5", in ascending order, and an empty set gives
// an empty string.
std::string ListStreams(const std::set<uint32_t>& streams) {
  std::ostringstream out;
  bool first = true;
  for (uint32_t id : streams) {
    if (!first)
      out << ", ";
    out << id;
    first = false;
  }
  return out.str();
}

// The first codec that matches id and name and has the parameter decides the result. A bad value
// there ends the search instead of moving on to a later codec. On false, *dest is untouched, so
// the caller's port keeps its earlier value.
bool GetCodecIntParameter(const std::vector<DataCodec>& codecs,
                          int id,
                          const std::string& name,
                          const std::string& param,
                          int* dest) {
  const DataCodec match(id, name, 0);
  for (const DataCodec& codec : codecs) {
    std::string value;
    if (codec.Matches(match) && codec.GetParam(param, &value)) {
      // Only a whole decimal number in the port range counts.
      char* end = nullptr;
      // strtol sets errno on overflow but does not clear it on success, so a stale value would
      // make a good port look bad.
      errno = 0;
      long parsed = strtol(value.c_str(), &end, 10);
      // "5000" gives 5000. "5000x" stops at the x, "70000" exceeds 65535, and "-1" is negative, so
      // all three are refused. The empty string needs its own test because the end pointer then
      // rests on the terminator, just as after a complete number.
      if (value.empty() || *end != '\0' || errno != 0 || parsed < 0 ||
          parsed > 0xFFFF) {
        LOG(LS_WARNING) << "Ignoring " << param << " of codec " << name
                        << " that is not a port: " << value;
        return false;
      }
      *dest = static_cast<int>(parsed);
      return true;
    }
  }
  return false;
}

// The level is checked first because building the text dump of each packet is costly and of use
// only if it gets logged.
void VerboseLogPacket(const void* data, size_t length, int direction) {
  if (!LOG_CHECK_LEVEL(LS_VERBOSE) || length == 0)
    return;
  char* dump = usrsctp_dumppacket(data, length, direction);
  if (!dump)
    return;
  LOG(LS_VERBOSE) << dump;
  // The dump is allocated by the stack and has to go back through the stack's own release
  // function.
  usrsctp_freedumpbuffer(dump);
}

// Receives the stack's printf-style debug output. Text longer than 255 characters is cut off, as
// the buffer keeps one byte for the terminator.
void DebugSctpPrintf(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  LOG(LS_INFO) << "SCTP: " << text;
}

}  // namespace

// Names live channels by id for the stack's callbacks, which run on the
// stack's timer thread as well as inside calls from a channel's thread: a
// callback finds the channel and posts to it under the registry's lock,
// and a channel leaves the registry before it is deleted, so a late
// callback for it is dropped instead of reaching freed memory.
class SctpCallbacks {
 public:
  // Ids start at 1. When the counter wraps from 0xFFFFFFFF to 0 it is stepped once more to 1,
  // because 0 is what IdFromAddress returns for an address that is no id.
  static uint32_t Register(SctpDataMediaChannel* channel) {
    std::lock_guard<std::mutex> lock(mutex());
    uint32_t id = ++next_id();
    if (id == 0)
      id = ++next_id();
    channels()[id] = channel;
    return id;
  }
  // Callbacks use the channel pointer only while they hold this lock, so the call waits for one
  // that is in progress, and once it returns no callback can still be using the channel.
  static void Deregister(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex());
    channels().erase(id);
  }

  // 0, never a registry id, for an address that is no id at all.
  static uint32_t IdFromAddress(void* addr) {
    // The stack is given ids cast to pointers, see ConnAddress. A larger value must not be cut to
    // 32 bits: 0x100000001 would turn into 1 and reach the channel with that id.
    uintptr_t value = reinterpret_cast<uintptr_t>(addr);
    return value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
  }

  // The stack calls this for each packet it wants on the wire, on whichever thread it is running.
  // It only copies the bytes into an event; sending happens later in HandleStackEvents, so the 0
  // returned means queued and not sent. The registry lock stays held while the event is queued,
  // which makes the lock order registry first, then the channel's queue.
  static int OnSctpOutboundPacket(void* addr,
                                  void* data,
                                  size_t length,
                                  uint8_t tos,
                                  uint8_t set_df) {
    LOG(LS_VERBOSE) << "global OnSctpOutboundPacket():"
                    << "addr: " << addr << "; length: " << length
                    << "; tos: " << std::hex << static_cast<int>(tos)
                    << "; set_df: " << std::hex << static_cast<int>(set_df);
    VerboseLogPacket(data, length, SCTP_DUMP_OUTBOUND);
    std::lock_guard<std::mutex> lock(mutex());
    auto it = channels().find(IdFromAddress(addr));
    if (it == channels().end()) {
      // An address that names no live channel goes to the hook if one is set; otherwise the packet
      // is dropped and reported as sent. The hook runs under the registry lock, which is not
      // recursive, so it must not create or destroy a channel, nor make a stack call that emits a
      // packet on the same thread.
      SctpDataEngine::ForeignOutput foreign = g_foreign_output.load();
      return foreign ? foreign(addr, data, length) : 0;
    }
    SctpDataMediaChannel::StackEvent event;
    event.outbound = true;
    event.packet.SetData(static_cast<const uint8_t*>(data), length);
    it->second->QueueStackEvent(std::move(event));
    return 0;
  }

  // The stack calls this for each received message and each notification. ulp_info is the
  // ConnAddress given to usrsctp_socket and leads back to the channel.
  static int OnSctpInboundPacket(struct socket*,
                                 union sctp_sockstore,
                                 void* data,
                                 size_t length,
                                 struct sctp_rcvinfo rcv,
                                 int flags,
                                 void* ulp_info) {
    // The event owns the bytes from here on, and frees them.
    SctpDataMediaChannel::StackEvent event;
    // Taken over before any check, so that the early returns for an unknown PPID or a vanished
    // channel free the bytes too, through the event's destructor.
    event.data = data;
    // Null data becomes length 0, which HandleInbound turns away before reading anything.
    event.length = data ? length : 0;
    // The PPID arrives in network byte order, the counterpart of the htonl in SendData.
    const uint32_t ppid = ntohl(rcv.rcv_ppid);
    DataMessageType type = DMT_NONE;
    bool known = GetDataMediaType(ppid, &type);
    // Notifications are exempt: they are told apart by their own header in OnNotificationFromSctp
    // and not by a PPID.
    if (!known && !(flags & MSG_NOTIFICATION)) {
      LOG(LS_ERROR) << "Received an unknown PPID " << ppid
                    << " on an SCTP packet.  Dropping.";
      return 1;
    }
    // The SCTP stream id plays the part of the ssrc throughout, so this is the same number the
    // peer passed to SendData.
    event.params.ssrc = rcv.rcv_sid;
    event.params.seq_num = rcv.rcv_ssn;
    event.params.timestamp = rcv.rcv_tsn;
    event.params.type = type;
    event.flags = flags;

    std::lock_guard<std::mutex> lock(mutex());
    auto it = channels().find(IdFromAddress(ulp_info));
    if (it == channels().end())
      return 1;
    it->second->QueueStackEvent(std::move(event));
    return 1;
  }

 private:
  // Allocated once and never destroyed, as is the map below, so a callback that arrives while the
  // process is tearing down its statics still finds them alive.
  static std::mutex& mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
  }
  static std::map<uint32_t, SctpDataMediaChannel*>& channels() {
    static auto* c = new std::map<uint32_t, SctpDataMediaChannel*>;
    return *c;
  }
  // Touched only by Register, under the mutex.
  static uint32_t& next_id() {
    static uint32_t id = 0;
    return id;
  }
};

// On false, *type is left as it was, so callers must set it beforehand if they mean to use it
// regardless.
bool GetDataMediaType(uint32_t ppid, DataMessageType* type) {
  switch (ppid) {
    case PPID_NONE:
      *type = DMT_NONE;
      return true;
    case PPID_CONTROL:
      *type = DMT_CONTROL;
      return true;
    // The partial and last variants yield the same type, here and for text, so the distinction is
    // lost to the receiver. SendData itself uses only the last variants.
    case PPID_BINARY_PARTIAL:
    case PPID_BINARY_LAST:
      *type = DMT_BINARY;
      return true;
    case PPID_TEXT_PARTIAL:
    case PPID_TEXT_LAST:
      *type = DMT_TEXT;
      return true;
  }
  return false;
}

// Only the first engine starts and configures the stack; later ones add to the count and build
// their own codec list.
SctpDataEngine::SctpDataEngine() {
  {
    // Held through the whole start, so an engine being created on another thread cannot go on
    // until the stack is ready.
    std::lock_guard<std::mutex> lock(g_engines_mutex);
    if (usrsctp_engines_count == 0) {
      // No UDP encapsulation: packets leave through the output callback.
      // The stack starts no thread of its own (its raw-socket receivers
      // serve no channel here, and they and its timer thread are slow to
      // stop); the timers move by our driver, or by the tests' hand.
      usrsctp_init_nothreads(0, &SctpCallbacks::OnSctpOutboundPacket,
                             &DebugSctpPrintf);
      if (!g_manual_timers) {
        if (!g_timer_driver) {
          g_timer_driver = new SctpTimerDriver(
              kTimerTickMs, [](uint32_t elapsed_ms) {
                usrsctp_handle_timers(elapsed_ms);
              });
        }
        // The driver object outlives the stack, so this may be a restart after an earlier last
        // engine stopped it.
        g_timer_driver->Start();
      }
      g_timers_driven = !g_manual_timers;
      // Process-wide defaults, set after the stack is initialised and before a channel opens a
      // socket on it. The second decides how many outgoing streams an association asks for.
      usrsctp_sysctl_set_sctp_ecn_enable(0);
      usrsctp_sysctl_set_sctp_nr_outgoing_streams_default(kMaxSctpStreams);
    }
    ++usrsctp_engines_count;
  }
  // Describes the one codec this engine supports, with the default port as its parameter.
  DataCodec codec(kGoogleSctpDataCodecId, kGoogleSctpDataCodecName, 0);
  codec.SetParam(kSctpPortParam, kSctpDefaultPort);
  codecs_.push_back(codec);
}

// Only the last engine does real work here. The mutex is held all the while, so an engine created
// meanwhile waits and then starts the stack afresh. Channels should be gone by now, since an open
// socket keeps the stack from finishing.
SctpDataEngine::~SctpDataEngine() {
  std::lock_guard<std::mutex> lock(g_engines_mutex);
  --usrsctp_engines_count;
  LOG(LS_VERBOSE) << "usrsctp_engines_count:" << usrsctp_engines_count;
  if (usrsctp_engines_count == 0) {
    // No tick may run while the stack finishes; the sockets still going
    // away meanwhile need their timers, moved here as time passes.
    const bool driven = g_timers_driven;
    if (driven)
      g_timer_driver->Stop();
    // The stack refuses while its sockets are still going away.
    int attempts = 0;
    // Attempts are counted on failure only. The 300th failure ends the loop without another sleep,
    // so there are at most 299 waits of 10 ms, about 3 seconds, before giving up.
    while (usrsctp_finish() != 0 && ++attempts < 300) {
      rtc::Thread::SleepMs(kTimerTickMs);
      if (driven)
        usrsctp_handle_timers(kTimerTickMs);
    }
    if (attempts == 300)
      LOG(LS_ERROR) << "Failed to shutdown usrsctp.";
  }
}

// Has to be called before the first engine is created, because the constructor reads the flag only
// when it starts the stack.
void SctpDataEngine::SetManualTimersForTesting(bool manual) {
  std::lock_guard<std::mutex> lock(g_engines_mutex);
  g_manual_timers = manual;
}

// Runs the stack's timers on the calling thread. Channel events raised by it are not inside a
// StackCall, so they are posted to the channel's thread and need its message loop to run.
void SctpDataEngine::AdvanceTimersForTesting(uint32_t elapsed_ms) {
  usrsctp_handle_timers(elapsed_ms);
}

// Passing null goes back to dropping such packets.
void SctpDataEngine::SetForeignOutputForTesting(ForeignOutput output) {
  g_foreign_output.store(output);
}

// The channel is tied to the calling thread, which from then on gets its posted events, so call
// this on the thread that will use the channel. The caller owns the result, which is null for any
// type but DCT_SCTP.
DataMediaChannel* SctpDataEngine::CreateChannel(
    DataChannelType data_channel_type) {
  if (data_channel_type != DCT_SCTP)
    return nullptr;
  return new SctpDataMediaChannel(rtc::Thread::Current());
}

// Creates no socket yet; that waits for SetSend(true). The registry id is taken here and kept for
// life, so it stays the same when the socket is closed and opened again. An outbound_streams_ of 0
// stands for not yet known.
SctpDataMediaChannel::SctpDataMediaChannel(rtc::Thread* thread)
    : worker_thread_(thread),
      registry_id_(SctpCallbacks::Register(this)),
      local_port_(kSctpDefaultPort),
      remote_port_(kSctpDefaultPort),
      sock_(nullptr),
      sending_(false),
      receiving_(false),
      outbound_streams_(0),
      debug_name_("SctpDataMediaChannel") {}

// Differs from CloseSctpSocket in the fate of the last packets: what the stack emits while closing
// here finds no channel in the registry and is not sent by this channel.
SctpDataMediaChannel::~SctpDataMediaChannel() {
  // Out of the registry first: from here on no callback posts to us.
  SctpCallbacks::Deregister(registry_id_);
  sending_ = false;
  if (sock_) {
    usrsctp_close(sock_);
    sock_ = nullptr;
    usrsctp_deregister_address(ConnAddress());
  }
  // The message handler's destructor drops what was posted meanwhile.
}

// The stack gets the id dressed up as a pointer, for example id 7 as address 7, and never the
// channel's real address. It is used to bind, connect, feed in packets and identify the channel in
// callbacks, and must be the same in each place.
void* SctpDataMediaChannel::ConnAddress() const {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(registry_id_));
}

// Creates the socket and sets its options, all of which have to be in place before Connect starts
// the handshake. sending_ turns true only at the very end, after every option was accepted.
bool SctpDataMediaChannel::OpenSctpSocket() {
  if (sock_) {
    LOG(LS_VERBOSE) << debug_name_
                    << "->Ignoring attempt to re-create existing socket.";
    return false;
  }
  // AF_CONN makes addresses opaque pointers and routes packets through the output callback and
  // usrsctp_conninput. SOCK_STREAM gives a socket that holds a single association, which is why
  // one id per channel is enough.
  sock_ = usrsctp_socket(AF_CONN, SOCK_STREAM, IPPROTO_SCTP,
                         &SctpCallbacks::OnSctpInboundPacket, nullptr, 0,
                         ConnAddress());
  if (!sock_) {
    LOG_ERRNO(LS_ERROR) << debug_name_ << "Failed to create SCTP socket.";
    return false;
  }
  // The channel's thread must never wait in the stack: a full send buffer shows up as EWOULDBLOCK
  // in SendData, and connecting as EINPROGRESS in Connect.
  if (usrsctp_set_non_blocking(sock_, 1) < 0) {
    LOG_ERRNO(LS_ERROR) << debug_name_ << "Failed to set SCTP to non blocking.";
    return false;
  }
  // Closing aborts the association at once instead of lingering.
  struct linger linger_opt;
  linger_opt.l_onoff = 1;
  linger_opt.l_linger = 0;
  if (usrsctp_setsockopt(sock_, SOL_SOCKET, SO_LINGER, &linger_opt,
                         sizeof(linger_opt))) {
    LOG_ERRNO(LS_ERROR) << debug_name_ << "Failed to set SO_LINGER.";
    return false;
  }
  // Allows stream reset requests, which SendQueuedStreamResets needs to close a stream.
  // SCTP_ALL_ASSOC is used because no association exists yet.
  struct sctp_assoc_value stream_rst;
  stream_rst.assoc_id = SCTP_ALL_ASSOC;
  stream_rst.assoc_value = SCTP_ENABLE_RESET_STREAM_REQ;
  if (usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_ENABLE_STREAM_RESET,
                         &stream_rst, sizeof(stream_rst))) {
    LOG_ERRNO(LS_ERROR) << debug_name_
                        << "Failed to set SCTP_ENABLE_STREAM_RESET.";
    return false;
  }
  // Small messages leave at once instead of waiting to be bundled with later ones.
  uint32_t nodelay = 1;
  if (usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_NODELAY, &nodelay,
                         sizeof(nodelay))) {
    LOG_ERRNO(LS_ERROR) << debug_name_ << "Failed to set SCTP_NODELAY.";
    return false;
  }
  // The DTLS transport below cannot tell the path's MTU: a fixed one.
  struct sctp_paddrparams params;
  memset(&params, 0, sizeof(params));
  params.spp_pathmtu = kSctpMtu;
  params.spp_flags = SPP_PMTUD_DISABLE;
  if (usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_PEER_ADDR_PARAMS, &params,
                         sizeof(params))) {
    LOG_ERRNO(LS_ERROR) << debug_name_
                        << "Failed to set SCTP_PEER_ADDR_PARAMS.";
    return false;
  }
  // Stack events arrive only if subscribed to. Three of these drive state: the association change
  // sets outbound_streams_ and releases waiting resets, the dry event retries resets and signals
  // readiness, and the reset event completes closes.
  const uint16_t event_types[] = {SCTP_ASSOC_CHANGE, SCTP_PEER_ADDR_CHANGE,
                                  SCTP_SEND_FAILED_EVENT,
                                  SCTP_SENDER_DRY_EVENT,
                                  SCTP_STREAM_RESET_EVENT};
  struct sctp_event event;
  memset(&event, 0, sizeof(event));
  event.se_assoc_id = SCTP_ALL_ASSOC;
  event.se_on = 1;
  for (uint16_t type : event_types) {
    event.se_type = type;
    if (usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_EVENT, &event,
                           sizeof(event)) < 0) {
      LOG_ERRNO(LS_ERROR) << debug_name_ << "Failed to set SCTP_EVENT type: "
                          << event.se_type;
      return false;
    }
  }
  // Makes the address known to the stack for incoming packets. It is undone with the same address
  // after the socket is closed.
  usrsctp_register_address(ConnAddress());
  sending_ = true;
  return true;
}

// sending_ goes first, so that SendData and OnPacketReceived refuse from here on. The channel
// stays in the registry, so the abort that closing produces is still queued and sent to the peer.
void SctpDataMediaChannel::CloseSctpSocket() {
  sending_ = false;
  if (sock_) {
    usrsctp_close(sock_);
    sock_ = nullptr;
    usrsctp_deregister_address(ConnAddress());
  }
}

// Starts the handshake and returns without waiting for it; SCTP_COMM_UP reports later that the
// association is up. Both peers may do this at the same time, as SCTP merges crossing handshakes
// into one association. The ports are read here, so codecs have to be set earlier.
bool SctpDataMediaChannel::Connect() {
  LOG(LS_VERBOSE) << debug_name_ << "->Connect().";
  if (sock_) {
    LOG(LS_WARNING) << debug_name_
                    << "->Connect(): Ignored as socket is already established.";
    return true;
  }
  if (!OpenSctpSocket())
    return false;

  struct sockaddr_conn local;
  memset(&local, 0, sizeof(local));
  local.sconn_family = AF_CONN;
  local.sconn_port = htons(static_cast<uint16_t>(local_port_));
  local.sconn_addr = ConnAddress();
  if (usrsctp_bind(sock_, reinterpret_cast<sockaddr*>(&local),
                   sizeof(local)) < 0) {
    LOG_ERRNO(LS_ERROR) << debug_name_ << "->Connect(): "
                        << "Failed usrsctp_bind";
    CloseSctpSocket();
    return false;
  }
  // The remote address is the same as the local one on purpose: the stack hands it back as addr in
  // the output callback, where it must lead to this channel. Only the port differs.
  struct sockaddr_conn remote = local;
  remote.sconn_port =
      htons(static_cast<uint16_t>(remote_port_));
  // No StackCall surrounds this, so a packet it produces goes out through a posted message, after
  // Connect has returned.
  int connect_result = usrsctp_connect(
      sock_, reinterpret_cast<sockaddr*>(&remote), sizeof(remote));
  // EINPROGRESS is the normal outcome on a non-blocking socket, not a failure.
  if (connect_result < 0 && errno != EINPROGRESS) {
    LOG_ERRNO(LS_ERROR) << debug_name_ << "Failed usrsctp_connect. got errno="
                        << errno << ", but wanted " << EINPROGRESS;
    CloseSctpSocket();
    return false;
  }
  return true;
}

// Asking for the current state does nothing and returns true. For a fresh start, true means that
// the handshake has begun, not that data can already arrive.
bool SctpDataMediaChannel::SetSend(bool send) {
  if (!sending_ && send)
    return Connect();
  if (sending_ && !send)
    CloseSctpSocket();
  return true;
}

// Pure bookkeeping, with no call to the stack. The checks keep an id in at most one of the open,
// queued and sent sets, which the closing logic relies on.
bool SctpDataMediaChannel::AddSendStream(const StreamParams& stream) {
  if (!stream.has_ssrcs())
    return false;
  const uint32_t ssrc = stream.first_ssrc();
  // SCTP stream ids are 16 bits: a larger id would alias another stream in
  // the messages and resets sent for it.
  if (ssrc > 0xFFFF) {
    LOG(LS_WARNING) << debug_name_ << "->Add(Send|Recv)Stream(...): "
                    << "Not adding data stream '" << stream.id
                    << "' with ssrc=" << ssrc
                    << " because it is not an SCTP stream id.";
    return false;
  }
  if (open_streams_.count(ssrc)) {
    LOG(LS_WARNING) << debug_name_ << "->Add(Send|Recv)Stream(...): "
                    << "Not adding data stream '" << stream.id
                    << "' with ssrc=" << ssrc
                    << " because stream is already open.";
    return false;
  }
  // The id is free again once OnStreamResetEvent has removed it from these sets; until then a late
  // reset for the old use would close the new one.
  if (queued_reset_streams_.count(ssrc) || sent_reset_streams_.count(ssrc)) {
    LOG(LS_WARNING) << debug_name_ << "->Add(Send|Recv)Stream(...): "
                    << "Not adding data stream '" << stream.id
                    << "' with ssrc=" << ssrc
                    << " because stream is still closing.";
    return false;
  }
  open_streams_.insert(ssrc);
  return true;
}

// True means the close was accepted, not finished. The reset may still wait for earlier data or an
// earlier reset.
bool SctpDataMediaChannel::RemoveSendStream(uint32_t ssrc) {
  return ResetStream(ssrc);
}

// Sets the port to connect to. It takes effect at the next Connect; on false the earlier port
// stays.
bool SctpDataMediaChannel::SetSendCodecs(const std::vector<DataCodec>& codecs) {
  return GetCodecIntParameter(codecs, kGoogleSctpDataCodecId,
                              kGoogleSctpDataCodecName, kSctpPortParam,
                              &remote_port_);
}

// Sets the port to bind to, under the same rules.
bool SctpDataMediaChannel::SetRecvCodecs(const std::vector<DataCodec>& codecs) {
  return GetCodecIntParameter(codecs, kGoogleSctpDataCodecId,
                              kGoogleSctpDataCodecName, kSctpPortParam,
                              &local_port_);
}

// Call on the channel's thread. On failure *result says whether to try again: SDR_BLOCK means the
// stack has no room now and SignalReadyToSend will follow, while SDR_ERROR is the preset answer
// for everything else.
bool SctpDataMediaChannel::SendData(const SendDataParams& params,
                                    const rtc::Buffer& payload,
                                    SendDataResult* result) {
  if (result)
    *result = SDR_ERROR;
  if (!sending_) {
    LOG(LS_WARNING) << debug_name_ << "->SendData(...): "
                    << "Not sending packet with ssrc=" << params.ssrc
                    << " len=" << payload.size() << " before SetSend(true).";
    return false;
  }
  // Control messages need no open stream, but the range check below holds for them too.
  if (params.type != DMT_CONTROL && !open_streams_.count(params.ssrc)) {
    LOG(LS_WARNING) << debug_name_ << "->SendData(...): "
                    << "Not sending data because ssrc is unknown: "
                    << params.ssrc;
    return false;
  }
  // The id must name a stream of the association as it is, not the stream
  // its low 16 bits happen to name.
  if (params.ssrc > 0xFFFF ||
      (outbound_streams_ > 0 &&
       params.ssrc >= static_cast<uint32_t>(outbound_streams_))) {
    // With 16 outbound streams, ids 0 to 15 pass and 16 is refused. Before SCTP_COMM_UP the count
    // is 0 and only the 16-bit limit applies.
    LOG(LS_WARNING) << debug_name_ << "->SendData(...): "
                    << "Not sending data because ssrc " << params.ssrc
                    << " is beyond the association's " << outbound_streams_
                    << " streams.";
    return false;
  }

  // Carries the stream information and, if flagged, the partial reliability policy in one
  // argument. Zeroed first, so that fields not set below hold no stray values.
  struct sctp_sendv_spa spa;
  memset(&spa, 0, sizeof(spa));
  spa.sendv_flags |= SCTP_SEND_SNDINFO_VALID;
  spa.sendv_sndinfo.snd_sid = static_cast<uint16_t>(params.ssrc);
  uint32_t ppid;
  switch (params.type) {
    case DMT_CONTROL:
      ppid = PPID_CONTROL;
      break;
    case DMT_BINARY:
      ppid = PPID_BINARY_LAST;
      break;
    case DMT_TEXT:
      ppid = PPID_TEXT_LAST;
      break;
    default:
      ppid = PPID_NONE;
      break;
  }
  // The stack passes the PPID through without touching its byte order, so it has to be converted
  // here.
  spa.sendv_sndinfo.snd_ppid = htonl(ppid);
  // The retransmission limits are looked at only for unordered messages; an ordered one goes out
  // reliably whatever they say.
  if (!params.ordered) {
    spa.sendv_sndinfo.snd_flags |= SCTP_UNORDERED;
    spa.sendv_flags |= SCTP_SEND_PRINFO_VALID;
    // The count wins over the time if both are given. A count of 0 with a time of -1 selects RTX
    // with 0, so the message is given up instead of being sent again; a count of -1 with a time of
    // 500 selects TTL with 500 ms.
    if (params.max_rtx_count >= 0 || params.max_rtx_ms == 0) {
      spa.sendv_prinfo.pr_policy = SCTP_PR_SCTP_RTX;
      spa.sendv_prinfo.pr_value = static_cast<uint32_t>(params.max_rtx_count);
    } else {
      spa.sendv_prinfo.pr_policy = SCTP_PR_SCTP_TTL;
      spa.sendv_prinfo.pr_value = static_cast<uint32_t>(params.max_rtx_ms);
    }
  }

  ssize_t send_res;
  int send_errno;
  {
    // The braces matter: the end of this scope handles what the stack queued, so packets for this
    // message normally leave before SendData returns.
    StackCall call(this);
    send_res = usrsctp_sendv(sock_, payload.data(), payload.size(), nullptr,
                             0, &spa, sizeof(spa), SCTP_SENDV_SPA, 0);
    // Saved inside the scope, because the handlers run by the StackCall's destructor may overwrite
    // errno.
    send_errno = errno;
  }
  if (send_res < 0) {
    // Put back for LOG_ERRNO, which reports the current errno.
    errno = send_errno;
    if (send_errno == EWOULDBLOCK) {
      if (result)
        *result = SDR_BLOCK;
      LOG(LS_INFO) << debug_name_ << "->SendData(...): EWOULDBLOCK returned";
    } else {
      LOG_ERRNO(LS_ERROR) << "ERROR:" << debug_name_ << "->SendData(...): "
                          << " usrsctp_sendv: ";
    }
    return false;
  }
  if (result)
    *result = SDR_SUCCESS;
  return true;
}

// Feeds a packet from the network into the stack. Before SetSend(true) it is dropped, as no socket
// or registered address exists to take it; SCTP's retransmission makes up for a lost handshake
// packet.
void SctpDataMediaChannel::OnPacketReceived(rtc::Buffer* packet,
                                            const rtc::PacketTime&) {
  LOG(LS_VERBOSE) << debug_name_ << "->OnPacketReceived(...): "
                  << " length=" << packet->size() << ", sending: " << sending_;
  if (!sending_)
    return;
  VerboseLogPacket(packet->data(), packet->size(), SCTP_DUMP_INBOUND);
  // Messages and notifications from this packet are handled when this goes out of scope, hence
  // before the function returns, unless a handler further up is already draining the queue.
  StackCall call(this);
  usrsctp_conninput(ConnAddress(), packet->data(), packet->size(), 0);
}

// Ownership of data moves along; the source is emptied so that the bytes are freed only once.
SctpDataMediaChannel::StackEvent::StackEvent(StackEvent&& other) noexcept
    : outbound(other.outbound),
      packet(std::move(other.packet)),
      data(other.data),
      length(other.length),
      params(other.params),
      flags(other.flags) {
  other.data = nullptr;
  other.length = 0;
}

// The bytes held so far are freed before taking over the new ones. The self check is needed
// because that would otherwise free the very data being moved.
SctpDataMediaChannel::StackEvent& SctpDataMediaChannel::StackEvent::operator=(
    StackEvent&& other) noexcept {
  if (this != &other) {
    free(data);
    outbound = other.outbound;
    packet = std::move(other.packet);
    data = other.data;
    length = other.length;
    params = other.params;
    flags = other.flags;
    other.data = nullptr;
    other.length = 0;
  }
  return *this;
}

// Outbound events keep their bytes in packet and leave data null, for which free does nothing.
SctpDataMediaChannel::StackEvent::~StackEvent() {
  free(data);
}

// Called by the stack's callbacks on any thread, with the registry lock held, so it does nothing
// but queue and wake. If a timer tick raises ten events, the first posts a message and the other
// nine find wake_posted_ set.
void SctpDataMediaChannel::QueueStackEvent(StackEvent&& event) {
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    queue_.push_back(std::move(event));
    // The channel's own call in progress on this thread handles it on
    // return; from anywhere else one posted message serves the queue.
    if (t_stack_caller != this && !wake_posted_) {
      wake_posted_ = true;
      post = true;
    }
  }
  // The event is in the queue before the message is posted, so the message cannot arrive ahead of
  // it.
  if (post)
    worker_thread_->Post(this, MSG_SCTPSTACKEVENTS);
}

// Drains the queue on the channel's thread, in the order the stack raised the events.
void SctpDataMediaChannel::HandleStackEvents() {
  // A handler that sends or receives on this channel queues behind the
  // event being handled; this loop reaches it next, in order.
  if (handling_)
    return;
  handling_ = true;
  for (;;) {
    // Lives for one round only: its bytes are freed at the end of the round, so receivers must
    // copy what they want to keep.
    StackEvent event;
    {
      // Held just to take one event off. Handlers run unlocked because they may call the stack,
      // whose callbacks lock this same mutex to queue more.
      std::lock_guard<std::mutex> lock(queue_mutex_);
      if (queue_.empty())
        break;
      event = std::move(queue_.front());
      queue_.pop_front();
    }
    if (event.outbound) {
      OnPacketFromSctpToNetwork(&event.packet);
    } else {
      HandleInbound(event.params, event.flags,
                    static_cast<const uint8_t*>(event.data), event.length);
    }
  }
  handling_ = false;
}

// Serves events raised outside a StackCall. It may find the queue already emptied by a call made
// in the meantime, which is fine.
void SctpDataMediaChannel::OnMessage(rtc::Message* msg) {
  if (msg->message_id != MSG_SCTPSTACKEVENTS)
    return;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    // Cleared before draining. If it were cleared afterwards, an event queued between the last
    // look at the queue and the clearing would post no message and lie there until something else
    // happened.
    wake_posted_ = false;
  }
  HandleStackEvents();
}

// An oversized packet is only logged and still sent on.
void SctpDataMediaChannel::OnPacketFromSctpToNetwork(rtc::Buffer* buffer) {
  if (buffer->size() > kSctpMtu) {
    LOG(LS_ERROR) << debug_name_ << "->OnPacketFromSctpToNetwork(...): "
                  << "SCTP seems to have made a packet that is bigger "
                  << "than its official MTU.";
  }
  MediaChannel::SendPacket(buffer);
}

// Takes a ready-made packet along the same path as queued events, without going through the queue.
void SctpDataMediaChannel::OnInboundPacketFromSctpToChannel(
    SctpInboundPacket* packet) {
  HandleInbound(packet->params, packet->flags, packet->buffer.data(),
                packet->buffer.size());
}

void SctpDataMediaChannel::HandleInbound(const ReceiveDataParams& params,
                                         int flags,
                                         const uint8_t* data,
                                         size_t size) {
  LOG(LS_VERBOSE) << debug_name_ << "->OnInboundPacketFromSctpToChannel(...): "
                  << "Received SCTP data:"
                  << " ssrc=" << params.ssrc
                  << " notification: " << (flags & MSG_NOTIFICATION)
                  << " length=" << size;
  // An empty delivery ends here and changes no state.
  if (size == 0) {
    LOG(LS_INFO) << debug_name_ << "->OnInboundPacketFromSctpToChannel(...): "
                 << "No data, closing.";
    return;
  }
  if (flags & MSG_NOTIFICATION)
    OnNotificationFromSctp(data, size);
  else
    OnDataFromSctpToChannel(params, data, size);
}

// A message that comes before SetReceive(true) is dropped, not kept for later. The stream does not
// have to be in open_streams_, so a message on an id not yet added locally still reaches the
// receiver.
void SctpDataMediaChannel::OnDataFromSctpToChannel(
    const ReceiveDataParams& params,
    const uint8_t* data,
    size_t size) {
  if (receiving_) {
    LOG(LS_VERBOSE) << debug_name_ << "->OnDataFromSctpToChannel(...): "
                    << "Posting with length: " << size
                    << " on stream " << params.ssrc;
    SignalDataReceived(params, reinterpret_cast<const char*>(data), size);
  } else {
    LOG(LS_WARNING) << debug_name_ << "->OnDataFromSctpToChannel(...): "
                    << "Not receiving packet with sid=" << params.ssrc
                    << " len=" << size << " before SetReceive(true).";
  }
}

void SctpDataMediaChannel::OnNotificationFromSctp(const uint8_t* data,
                                                  size_t size) {
  using Header = decltype(sctp_notification::sn_header);
  // Only the common header is checked here; the handlers that read more check the size of their
  // own structure again.
  if (size < sizeof(Header)) {
    LOG(LS_WARNING) << debug_name_ << "Dropping a notification of "
                    << size << " bytes.";
    return;
  }
  Header header;
  // Copied out rather than cast, so that nothing depends on the alignment of the raw bytes.
  memcpy(&header, data, sizeof(header));
  switch (header.sn_type) {
    case SCTP_ASSOC_CHANGE:
      LOG(LS_VERBOSE) << "SCTP_ASSOC_CHANGE";
      OnNotificationAssocChange(data, size);
      break;
    case SCTP_REMOTE_ERROR:
      LOG(LS_INFO) << "SCTP_REMOTE_ERROR";
      break;
    case SCTP_SHUTDOWN_EVENT:
      LOG(LS_INFO) << "SCTP_SHUTDOWN_EVENT";
      break;
    case SCTP_ADAPTATION_INDICATION:
      LOG(LS_INFO) << "SCTP_ADAPTATION_INDICATION";
      break;
    case SCTP_PARTIAL_DELIVERY_EVENT:
      LOG(LS_INFO) << "SCTP_PARTIAL_DELIVERY_EVENT";
      break;
    case SCTP_AUTHENTICATION_EVENT:
      LOG(LS_INFO) << "SCTP_AUTHENTICATION_EVENT";
      break;
    case SCTP_STREAM_RESET_EVENT:
      OnStreamResetEvent(data, size);
      break;
    case SCTP_SENDER_DRY_EVENT:
      LOG(LS_VERBOSE) << "SCTP_SENDER_DRY_EVENT";
      // A reset the stack refused while it was busy goes now.
      SendQueuedStreamResets();
      // Tells senders that were turned away with SDR_BLOCK to try again.
      SignalReadyToSend(true);
      break;
    case SCTP_NOTIFICATIONS_STOPPED_EVENT:
      LOG(LS_INFO) << "SCTP_NOTIFICATIONS_STOPPED_EVENT";
      break;
    case SCTP_ASSOC_RESET_EVENT:
      LOG(LS_INFO) << "SCTP_ASSOC_RESET_EVENT";
      break;
    case SCTP_STREAM_CHANGE_EVENT:
      LOG(LS_INFO) << "SCTP_STREAM_CHANGE_EVENT";
      break;
    case SCTP_SEND_FAILED_EVENT:
      LOG(LS_INFO) << "SCTP_SEND_FAILED_EVENT";
      break;
    default:
      LOG(LS_WARNING) << "Unknown SCTP event: " << header.sn_type;
      break;
  }
}

// Only SCTP_COMM_UP changes state; the other changes are just logged.
void SctpDataMediaChannel::OnNotificationAssocChange(const uint8_t* data,
                                                     size_t size) {
  if (size < sizeof(struct sctp_assoc_change))
    return;
  struct sctp_assoc_change change;
  memcpy(&change, data, sizeof(change));
  switch (change.sac_state) {
    case SCTP_COMM_UP:
      LOG(LS_VERBOSE) << "Association change SCTP_COMM_UP";
      // The number of streams the association really got, which may be lower than asked for.
      // SendData checks ids against it from now on.
      outbound_streams_ = change.sac_outbound_streams;
      // Resets refused before the association was up go now.
      SendQueuedStreamResets();
      break;
    case SCTP_COMM_LOST:
      LOG(LS_INFO) << "Association change SCTP_COMM_LOST";
      break;
    case SCTP_RESTART:
      LOG(LS_INFO) << "Association change SCTP_RESTART";
      break;
    case SCTP_SHUTDOWN_COMP:
      LOG(LS_INFO) << "Association change SCTP_SHUTDOWN_COMP";
      break;
    case SCTP_CANT_STR_ASSOC:
      LOG(LS_INFO) << "Association change SCTP_CANT_STR_ASSOC";
      break;
    default:
      LOG(LS_INFO) << "Association change UNKNOWN";
      break;
  }
}

// Moves the id from open to queued and tries to send at once. Say nothing is unacknowledged and
// streams 2 and 3 are removed in turn: 2 goes into a request right away, and 3 stays queued until
// the answer for 2 arrives, then goes in the next one.
bool SctpDataMediaChannel::ResetStream(uint32_t ssrc) {
  if (!open_streams_.count(ssrc)) {
    LOG(LS_VERBOSE) << debug_name_ << "->ResetStream(" << ssrc << "): "
                    << "stream not found.";
    return false;
  }
  LOG(LS_VERBOSE) << debug_name_ << "->ResetStream(" << ssrc << "): "
                  << "Removing and queuing RE-CONFIG chunk.";
  open_streams_.erase(ssrc);
  queued_reset_streams_.insert(ssrc);
  SendQueuedStreamResets();
  return true;
}

// Keeps at most one request outstanding, naming all ids queued so far. Having nothing to do or
// having to wait counts as success. Since it may decline, it is called again whenever the obstacle
// may be gone: on association up, on sender dry and after each reset event.
bool SctpDataMediaChannel::SendQueuedStreamResets() {
  if (!sent_reset_streams_.empty() || queued_reset_streams_.empty())
    return true;
  // While sent data is unacknowledged the stack would hold back the
  // outgoing half of the request and send the incoming half alone; a peer
  // that answers only outgoing resets (all a data channel peer must) never
  // answers that, and the held-back half waits behind it for ever. The
  // stack's report that the sender ran dry sends the request whole.
  if (HasUnacknowledgedData()) {
    LOG(LS_VERBOSE) << "SendQueuedStreamResets[" << debug_name_
                    << "]: Waiting for sent data to be acknowledged before "
                    << "resetting [" << ListStreams(queued_reset_streams_)
                    << "]";
    return true;
  }
  LOG(LS_VERBOSE) << "SendQueuedStreamResets[" << debug_name_ << "]: Sending ["
                  << ListStreams(queued_reset_streams_) << "], Open: ["
                  << ListStreams(open_streams_) << "], Sent: ["
                  << ListStreams(sent_reset_streams_) << "]";
  const size_t num_streams = queued_reset_streams_.size();
  // The stream list follows the fixed part directly, two bytes per id, so three streams need 6
  // bytes more than the structure.
  const size_t num_bytes =
      sizeof(struct sctp_reset_streams) + num_streams * sizeof(uint16_t);
  std::vector<uint8_t> reset_stream_buf(num_bytes, 0);
  struct sctp_reset_streams* resetp =
      reinterpret_cast<struct sctp_reset_streams*>(reset_stream_buf.data());
  resetp->srs_assoc_id = SCTP_ALL_ASSOC;
  // Asks for both directions: our outgoing half is reset, and the peer is asked to reset its own.
  resetp->srs_flags = SCTP_STREAM_RESET_INCOMING | SCTP_STREAM_RESET_OUTGOING;
  resetp->srs_number_streams = static_cast<uint16_t>(num_streams);
  int i = 0;
  for (uint32_t id : queued_reset_streams_)
    resetp->srs_stream_list[i++] = static_cast<uint16_t>(id);

  if (!sock_ ||
      usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_RESET_STREAMS, resetp,
                         static_cast<socklen_t>(num_bytes)) < 0) {
    // The ids stay in the queued set, so the next trigger tries them again.
    LOG_ERRNO(LS_ERROR) << debug_name_ << "Failed to send a stream reset for "
                        << num_streams << " streams";
    return false;
  }
  // The sent set is known to be empty here from the check at the top, so the swap also empties the
  // queue.
  sent_reset_streams_.swap(queued_reset_streams_);
  return true;
}

// Without a socket the answer is false, too; SendQueuedStreamResets then stops at its own socket
// check and keeps the ids queued.
bool SctpDataMediaChannel::HasUnacknowledgedData() const {
  if (!sock_)
    return false;
  struct sctp_status status;
  memset(&status, 0, sizeof(status));
  socklen_t size = sizeof(status);
  // Without an association there is no status, and nothing in flight.
  if (usrsctp_getsockopt(sock_, IPPROTO_SCTP, SCTP_STATUS, &status, &size) <
      0) {
    return false;
  }
  return status.sstat_unackdata > 0;
}

// Brings the three stream sets up to date with what the stack reports, then lets the next batch of
// resets go.
void SctpDataMediaChannel::OnStreamResetEvent(const uint8_t* data,
                                              size_t size) {
  struct sctp_stream_reset_event event;
  // The offset of the list, not the size of the structure, marks where the ids begin, and only
  // that much is copied into event.
  const size_t header_size = offsetof(sctp_stream_reset_event,
                                      strreset_stream_list);
  if (size < header_size)
    return;
  memcpy(&event, data, header_size);
  // The count comes from the event's own length, but never past the bytes
  // the stack delivered.
  size_t length = event.strreset_length;
  if (length > size)
    length = size;
  // With a header of 12 bytes and a length of 16 this gives (16 - 12) / 2 = 2 ids. A length no
  // greater than the header gives 0 instead of wrapping around.
  const size_t count =
      length > header_size ? (length - header_size) / sizeof(uint16_t) : 0;
  std::vector<uint16_t> ids(count);
  if (count)
    memcpy(ids.data(), data + header_size, count * sizeof(uint16_t));

  const uint16_t flags = event.strreset_flags;
  std::ostringstream flag_names;
  struct {
    uint16_t bit;
    const char* name;
  } const kFlagNames[] = {
      {SCTP_STREAM_RESET_INCOMING_SSN, "RESET_INCOMING_SSN"},
      {SCTP_STREAM_RESET_OUTGOING_SSN, "RESET_OUTGOING_SSN"},
      {SCTP_STREAM_RESET_DENIED, "RESET_DENIED"},
      {SCTP_STREAM_RESET_FAILED, "RESET_FAILED"},
      {SCTP_STREAM_RESET_DENIED, "CHANGE_DENIED"},
  };
  bool first = true;
  for (const auto& f : kFlagNames) {
    if (flags & f.bit) {
      if (!first)
        flag_names << " | ";
      flag_names << f.name;
      first = false;
    }
  }
  std::set<uint32_t> event_ids(ids.begin(), ids.end());
  std::ostringstream event_list;
  for (size_t i = 0; i < ids.size(); ++i)
    event_list << (i ? ", " : "") << ids[i];
  LOG(LS_VERBOSE) << "SCTP_STREAM_RESET_EVENT(" << debug_name_
                  << "): Flags = 0x" << std::hex << flags << " ("
                  << flag_names.str() << ")";
  LOG(LS_VERBOSE) << "Assoc = " << event.strreset_assoc_id << ", Streams = ["
                  << event_list.str() << "], Open: ["
                  << ListStreams(open_streams_) << "], Q'd: ["
                  << ListStreams(queued_reset_streams_) << "], Sent: ["
                  << ListStreams(sent_reset_streams_) << "]";

  // Everything sent goes back to the queue for another try. With 2 sent and 3 queued, the next
  // request names both.
  if (flags & SCTP_STREAM_RESET_FAILED) {
    queued_reset_streams_.insert(sent_reset_streams_.begin(),
                                 sent_reset_streams_.end());
    sent_reset_streams_.clear();
  } else if ((flags & SCTP_STREAM_RESET_INCOMING_SSN) && !ids.empty()) {
    // Only the reset of the incoming half counts: a local close is complete when the peer's half
    // is reset. An event for the outgoing half alone changes none of the sets.
    for (uint16_t id : ids) {
      if (sent_reset_streams_.count(id)) {
        LOG(LS_VERBOSE) << "SCTP_STREAM_RESET_EVENT(" << debug_name_
                        << "): local sid " << id << " acknowledged.";
        sent_reset_streams_.erase(id);
      } else if (open_streams_.count(id)) {
        LOG(LS_VERBOSE) << "SCTP_STREAM_RESET_EVENT(" << debug_name_
                        << "): closing sid " << id;
        // Removed before the signal, so a handler already sees the stream as closed, and a
        // RemoveSendStream for it returns false.
        open_streams_.erase(id);
        SignalStreamClosedRemotely(id);
      } else if (queued_reset_streams_.count(id)) {
        LOG(LS_VERBOSE) << "SCTP_STREAM_RESET_EVENT(" << debug_name_
                        << "): double-sided close for sid " << id;
        // Both ends closed the stream, and the peer's reset came before ours was sent, so ours is
        // no longer needed.
        queued_reset_streams_.erase(id);
      } else {
        LOG(LS_VERBOSE) << "SCTP_STREAM_RESET_EVENT(" << debug_name_
                        << "): Unknown sid " << id;
      }
    }
  }
  // If the sent set has just become empty, resets that waited behind it can go now.
  SendQueuedStreamResets();
}

}  // namespace cricket
