#pragma once

// KCP: an automatic-repeat-request protocol that turns an unreliable,
// unordered datagram path into a reliable, ordered sequence of messages.
// One control block serves one conversation. It does no input or output
// and keeps no clock of its own: the caller feeds every datagram that
// arrives (kcp_input), queues messages (kcp_send), takes complete ones out
// (kcp_recv) and drives the clock (kcp_update); datagrams leave only
// through the installed output function. Not thread-safe: the caller
// serialises every call on one block.
//
// Segment on the wire (little-endian), 24 bytes then the data:
//   conversation u32 | command u8 | fragment u8 | window u16 |
//   timestamp u32 | sn u32 | una u32 | length u32 | data

#include <stdint.h>

#include "nyx_export.h"

namespace rtcbase {

struct KcpControlBlock;

// Called with one complete datagram (1 to mtu bytes); its result is
// ignored.
typedef int (*KcpOutput)(const char* data,
                         int len,
                         KcpControlBlock* kcp,
                         void* user);

constexpr uint32_t kKcpHeaderSize = 24;
constexpr uint32_t kKcpCmdPush = 81;
constexpr uint32_t kKcpCmdAck = 82;
constexpr uint32_t kKcpCmdWindowAsk = 83;
constexpr uint32_t kKcpCmdWindowTell = 84;
constexpr uint32_t kKcpDeadLinkState = 0xFFFFFFFFu;

// The functions marked for export also serve the server end that the
// tests of other libraries run (testing/upload_acceptor.h).

// Null when memory runs out.
NYXBASE_API KcpControlBlock* kcp_create(uint32_t conversation, void* user);
NYXBASE_API void kcp_release(KcpControlBlock* kcp);
NYXBASE_API void kcp_set_output(KcpControlBlock* kcp, KcpOutput output);

// 0; -1 when |len| < 0; -2 when the message needs more than 255 fragments
// or memory runs out. |data| may be null (the segments then hold zeros).
int kcp_send(KcpControlBlock* kcp, const char* data, int len);
// The length of the message taken (a negative |len| peeks with capacity
// -len); -1 nothing waiting, -2 the first message incomplete, -3 |buffer|
// too small.
NYXBASE_API int kcp_recv(KcpControlBlock* kcp, char* buffer, int len);
// The length of the next complete message, or -1.
int kcp_peek_size(const KcpControlBlock* kcp);
// 0; -1 null data, fewer than 24 bytes or a foreign conversation; -2 a
// segment's length runs past the datagram; -3 an unknown command. Segments
// before a failing one keep their effect.
NYXBASE_API int kcp_input(KcpControlBlock* kcp, const char* data, int size);
// Advances the clock to |current| ms and flushes when due.
NYXBASE_API void kcp_update(KcpControlBlock* kcp, uint32_t current);
// Sends acknowledgements, window probes and due data now.
void kcp_flush(KcpControlBlock* kcp);
// Each negative argument leaves its setting unchanged. 0.
NYXBASE_API int kcp_set_nodelay(KcpControlBlock* kcp,
                    int nodelay,
                    int interval,
                    int resend,
                    int nc);
// Windows in segments; values <= 0 leave a window unchanged. 0.
NYXBASE_API int kcp_set_window(KcpControlBlock* kcp,
                               int send_window,
                               int receive_window);
int kcp_free_window(const KcpControlBlock* kcp);

// Read-only views for the channel and for tests.
uint32_t kcp_state(const KcpControlBlock* kcp);
struct KcpStats {
  uint32_t send_unacked, send_next, receive_next;
  int32_t srtt, rtt_var, rto;
  uint32_t cwnd, ssthresh, remote_window;
  uint32_t send_queue, send_buffer, receive_buffer, receive_queue;
  uint32_t probe_wait, probe_time, next_flush;
};
KcpStats kcp_stats(const KcpControlBlock* kcp);

}  // namespace rtcbase
