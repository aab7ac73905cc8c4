#include "src/nyxbase/signalchannal/kcp.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <utility>
#include <vector>

namespace rtcbase {

namespace {

constexpr uint32_t kDefaultMtu = 1400;
constexpr uint32_t kDefaultWindow = 32;
constexpr int32_t kInitialRto = 200;
constexpr int32_t kMinRtoNormal = 100;
constexpr int32_t kMinRtoNoDelay = 30;
constexpr int32_t kMaxRto = 60000;
constexpr uint32_t kDefaultInterval = 100;
constexpr uint32_t kDeadLink = 20;
constexpr uint32_t kMinSsthresh = 2;
constexpr uint32_t kProbeInitial = 7000;
constexpr uint32_t kProbeLimit = 120000;
constexpr uint32_t kMaxFragments = 255;
constexpr int32_t kResyncMs = 10000;
constexpr uint32_t kAskSend = 1;  // probe bit 0: send a window ask
constexpr uint32_t kAskTell = 2;  // probe bit 1: send a window tell

// Sequence numbers and times wrap: order is the sign of the difference.
inline int32_t Diff(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b);
}

struct Link {
  Link* prev;
  Link* next;
};

struct Segment {
  Link link;  // first: a Link* is the Segment*
  uint32_t conv, cmd, frg, wnd, ts, sn, una, len;
  uint32_t resend_time, seg_rto, fast_ack, xmit;
  char data[1];
};

inline Segment* Seg(Link* l) {
  return reinterpret_cast<Segment*>(l);
}

Segment* NewSegment(uint32_t len) {
  void* p = malloc(offsetof(Segment, data) + (len ? len : 1));
  if (!p)
    return nullptr;
  Segment* s = static_cast<Segment*>(p);
  memset(s, 0, offsetof(Segment, data));
  s->len = len;
  return s;
}

// A circular list around a sentinel.
struct List {
  Link head;
  List() { head.prev = head.next = &head; }
  bool empty() const { return head.next == &head; }
  Segment* front() { return Seg(head.next); }
  Segment* back() { return Seg(head.prev); }
  bool end(Link* l) const { return l == &head; }
  static void InsertAfter(Link* at, Link* l) {
    l->prev = at;
    l->next = at->next;
    at->next->prev = l;
    at->next = l;
  }
  void push_back(Segment* s) { InsertAfter(head.prev, &s->link); }
  static void Unlink(Segment* s) {
    s->link.prev->next = s->link.next;
    s->link.next->prev = s->link.prev;
    s->link.prev = s->link.next = nullptr;
  }
  uint32_t size() const {
    uint32_t n = 0;
    for (Link* l = head.next; l != &head; l = l->next)
      ++n;
    return n;
  }
  void FreeAll() {
    while (!empty()) {
      Segment* s = front();
      Unlink(s);
      free(s);
    }
  }
};

char* Put32(char* p, uint32_t v) {
  p[0] = static_cast<char>(v);
  p[1] = static_cast<char>(v >> 8);
  p[2] = static_cast<char>(v >> 16);
  p[3] = static_cast<char>(v >> 24);
  return p + 4;
}
const char* Get32(const char* p, uint32_t* v) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  *v = u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
  return p + 4;
}

char* EncodeHeader(char* p, const Segment& s) {
  p = Put32(p, s.conv);
  *p++ = static_cast<char>(s.cmd);
  *p++ = static_cast<char>(s.frg);
  *p++ = static_cast<char>(s.wnd);
  *p++ = static_cast<char>(s.wnd >> 8);
  p = Put32(p, s.ts);
  p = Put32(p, s.sn);
  p = Put32(p, s.una);
  return Put32(p, s.len);
}

}  // namespace

struct KcpControlBlock {
  uint32_t conv, mtu, mss, state;
  uint32_t snd_una, snd_nxt, rcv_nxt;
  uint32_t ssthresh;
  int32_t rx_rttvar, rx_srtt, rx_rto, rx_minrto;
  uint32_t snd_wnd, rcv_wnd, rmt_wnd, cwnd, incr, probe;
  uint32_t current, interval, ts_flush;
  uint32_t nrcv_que;
  uint32_t nodelay, updated;
  uint32_t ts_probe, probe_wait;
  uint32_t dead_link;
  int32_t fastresend;
  int32_t nocwnd;
  List snd_queue, snd_buf, rcv_buf, rcv_queue;
  std::vector<std::pair<uint32_t, uint32_t>> acklist;
  void* user;
  char* buffer;
  size_t buffer_used;
  KcpOutput output;
};

namespace {

void Output(KcpControlBlock* kcp) {
  if (kcp->buffer_used > 0 && kcp->output) {
    kcp->output(kcp->buffer, static_cast<int>(kcp->buffer_used), kcp,
                kcp->user);
  }
  kcp->buffer_used = 0;
}

// The assembly rule: a segment that would overflow the mtu starts a new
// datagram.
void Append(KcpControlBlock* kcp, const Segment& s, const char* data) {
  if (kcp->buffer_used + kKcpHeaderSize + s.len > kcp->mtu)
    Output(kcp);
  char* p = EncodeHeader(kcp->buffer + kcp->buffer_used, s);
  if (s.len > 0)
    memcpy(p, data, s.len);
  kcp->buffer_used += kKcpHeaderSize + s.len;
}

void ShrinkBuf(KcpControlBlock* kcp) {
  kcp->snd_una =
      kcp->snd_buf.empty() ? kcp->snd_nxt : kcp->snd_buf.front()->sn;
}

void ParseUna(KcpControlBlock* kcp, uint32_t una) {
  while (!kcp->snd_buf.empty()) {
    Segment* s = kcp->snd_buf.front();
    if (Diff(una, s->sn) > 0) {
      List::Unlink(s);
      free(s);
    } else {
      break;
    }
  }
}

void ParseAck(KcpControlBlock* kcp, uint32_t sn) {
  if (Diff(sn, kcp->snd_una) < 0 || Diff(sn, kcp->snd_nxt) >= 0)
    return;
  for (Link* l = kcp->snd_buf.head.next; !kcp->snd_buf.end(l); l = l->next) {
    Segment* s = Seg(l);
    if (s->sn == sn) {
      List::Unlink(s);
      free(s);
      break;
    }
    if (Diff(sn, s->sn) < 0)
      break;
  }
}

void ParseFastAck(KcpControlBlock* kcp, uint32_t sn) {
  if (Diff(sn, kcp->snd_una) < 0 || Diff(sn, kcp->snd_nxt) >= 0)
    return;
  for (Link* l = kcp->snd_buf.head.next; !kcp->snd_buf.end(l); l = l->next) {
    Segment* s = Seg(l);
    if (Diff(sn, s->sn) < 0)
      break;
    if (sn != s->sn)
      ++s->fast_ack;
  }
}

void UpdateAck(KcpControlBlock* kcp, int32_t rtt) {
  // The peer's echoed time stamp decides |rtt|, so a hostile or confused
  // peer can make it huge: the sums are taken in 64 bits. Averages of 32-bit
  // values fit 32 bits again; the time-out is capped below.
  if (kcp->rx_srtt == 0) {
    kcp->rx_srtt = rtt;
    kcp->rx_rttvar = rtt / 2;
  } else {
    int64_t delta = static_cast<int64_t>(rtt) - kcp->rx_srtt;
    if (delta < 0)
      delta = -delta;
    kcp->rx_rttvar = static_cast<int32_t>(
        (3 * static_cast<int64_t>(kcp->rx_rttvar) + delta) / 4);
    kcp->rx_srtt =
        static_cast<int32_t>((7 * static_cast<int64_t>(kcp->rx_srtt) + rtt) / 8);
    if (kcp->rx_srtt < 1)
      kcp->rx_srtt = 1;
  }
  int64_t spread = 4 * static_cast<int64_t>(kcp->rx_rttvar);
  if (spread < static_cast<int64_t>(kcp->interval))
    spread = kcp->interval;
  int64_t rto = kcp->rx_srtt + spread;
  if (rto < kcp->rx_minrto)
    rto = kcp->rx_minrto;
  if (rto > kMaxRto)
    rto = kMaxRto;
  kcp->rx_rto = static_cast<int32_t>(rto);
}

// Moves in-order segments from the receive buffer to the receive queue.
void MoveReady(KcpControlBlock* kcp) {
  while (!kcp->rcv_buf.empty()) {
    Segment* s = kcp->rcv_buf.front();
    if (s->sn != kcp->rcv_nxt || kcp->nrcv_que >= kcp->rcv_wnd)
      break;
    List::Unlink(s);
    kcp->rcv_queue.push_back(s);
    ++kcp->nrcv_que;
    ++kcp->rcv_nxt;
  }
}

void ParseData(KcpControlBlock* kcp, Segment* seg) {
  const uint32_t sn = seg->sn;
  if (Diff(sn, kcp->rcv_nxt + kcp->rcv_wnd) >= 0 ||
      Diff(sn, kcp->rcv_nxt) < 0) {
    free(seg);
    return;
  }
  Link* at = &kcp->rcv_buf.head;  // insert at the front unless found
  bool duplicate = false;
  for (Link* l = kcp->rcv_buf.head.prev; !kcp->rcv_buf.end(l); l = l->prev) {
    Segment* s = Seg(l);
    if (s->sn == sn) {
      duplicate = true;
      break;
    }
    if (Diff(sn, s->sn) > 0) {
      at = l;
      break;
    }
  }
  if (duplicate) {
    free(seg);
  } else {
    List::InsertAfter(at, &seg->link);
  }
  MoveReady(kcp);
}

}  // namespace

KcpControlBlock* kcp_create(uint32_t conversation, void* user) {
  KcpControlBlock* kcp = new (std::nothrow) KcpControlBlock();
  if (!kcp)
    return nullptr;
  kcp->conv = conversation;
  kcp->user = user;
  kcp->mtu = kDefaultMtu;
  kcp->mss = kcp->mtu - kKcpHeaderSize;
  kcp->state = 0;
  kcp->snd_una = kcp->snd_nxt = kcp->rcv_nxt = 0;
  kcp->ssthresh = kMinSsthresh;
  kcp->rx_rttvar = 0;
  kcp->rx_srtt = 0;
  kcp->rx_rto = kInitialRto;
  kcp->rx_minrto = kMinRtoNormal;
  kcp->snd_wnd = kcp->rcv_wnd = kcp->rmt_wnd = kDefaultWindow;
  kcp->cwnd = 0;
  kcp->incr = 0;
  kcp->probe = 0;
  kcp->current = 0;
  kcp->interval = kDefaultInterval;
  kcp->ts_flush = kDefaultInterval;
  kcp->nrcv_que = 0;
  kcp->nodelay = 0;
  kcp->updated = 0;
  kcp->ts_probe = 0;
  kcp->probe_wait = 0;
  kcp->dead_link = kDeadLink;
  kcp->fastresend = 0;
  kcp->nocwnd = 0;
  kcp->buffer_used = 0;
  kcp->output = nullptr;
  kcp->buffer =
      static_cast<char*>(malloc(3 * (kcp->mtu + kKcpHeaderSize)));
  if (!kcp->buffer) {
    delete kcp;
    return nullptr;
  }
  kcp->acklist.reserve(8);
  return kcp;
}

void kcp_release(KcpControlBlock* kcp) {
  if (!kcp)
    return;
  kcp->snd_queue.FreeAll();
  kcp->snd_buf.FreeAll();
  kcp->rcv_buf.FreeAll();
  kcp->rcv_queue.FreeAll();
  free(kcp->buffer);
  delete kcp;
}

void kcp_set_output(KcpControlBlock* kcp, KcpOutput output) {
  kcp->output = output;
}

int kcp_send(KcpControlBlock* kcp, const char* data, int len) {
  if (len < 0)
    return -1;
  const uint32_t total = static_cast<uint32_t>(len);
  const uint32_t count =
      total <= kcp->mss ? 1 : (total + kcp->mss - 1) / kcp->mss;
  if (count > kMaxFragments)
    return -2;
  // All fragments or none: a message is never queued in part.
  List fragments;
  uint32_t left = total;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t size = left < kcp->mss ? left : kcp->mss;
    Segment* s = NewSegment(size);
    if (!s) {
      fragments.FreeAll();
      return -2;
    }
    if (data && size > 0) {
      memcpy(s->data, data, size);
      data += size;
    } else if (size > 0) {
      memset(s->data, 0, size);
    }
    s->frg = count - i - 1;
    fragments.push_back(s);
    left -= size;
  }
  while (!fragments.empty()) {
    Segment* s = fragments.front();
    List::Unlink(s);
    kcp->snd_queue.push_back(s);
  }
  return 0;
}

int kcp_peek_size(const KcpControlBlock* kcp) {
  KcpControlBlock* k = const_cast<KcpControlBlock*>(kcp);
  if (k->rcv_queue.empty())
    return -1;
  Segment* first = k->rcv_queue.front();
  if (first->frg == 0)
    return static_cast<int>(first->len);
  if (k->nrcv_que < first->frg + 1)
    return -1;
  uint32_t length = 0;
  for (Link* l = k->rcv_queue.head.next; !k->rcv_queue.end(l); l = l->next) {
    Segment* s = Seg(l);
    length += s->len;
    if (s->frg == 0)
      break;
  }
  return static_cast<int>(length);
}

int kcp_recv(KcpControlBlock* kcp, char* buffer, int len) {
  if (kcp->rcv_queue.empty())
    return -1;
  const bool peek = len < 0;
  const int64_t capacity = peek ? -static_cast<int64_t>(len) : len;
  const int size = kcp_peek_size(kcp);
  if (size < 0)
    return -2;
  if (size > capacity)
    return -3;
  const bool was_full = kcp->nrcv_que >= kcp->rcv_wnd;
  char* out = buffer;
  for (Link* l = kcp->rcv_queue.head.next; !kcp->rcv_queue.end(l);) {
    Segment* s = Seg(l);
    l = l->next;
    if (out) {
      memcpy(out, s->data, s->len);
      out += s->len;
    }
    const uint32_t fragment = s->frg;
    if (!peek) {
      List::Unlink(s);
      free(s);
      --kcp->nrcv_que;
    }
    if (fragment == 0)
      break;
  }
  MoveReady(kcp);
  if (was_full && kcp->nrcv_que < kcp->rcv_wnd)
    kcp->probe |= kAskTell;
  return size;
}

int kcp_input(KcpControlBlock* kcp, const char* data, int size) {
  if (!data || size < static_cast<int>(kKcpHeaderSize))
    return -1;
  const uint32_t prev_una = kcp->snd_una;
  bool acked = false;
  uint32_t max_ack = 0;
  while (size >= static_cast<int>(kKcpHeaderSize)) {
    uint32_t conv, ts, sn, una, len;
    data = Get32(data, &conv);
    if (conv != kcp->conv)
      return -1;
    const uint32_t cmd = static_cast<unsigned char>(data[0]);
    const uint32_t frg = static_cast<unsigned char>(data[1]);
    const uint32_t wnd = static_cast<unsigned char>(data[2]) |
                         (static_cast<unsigned char>(data[3]) << 8);
    data += 4;
    data = Get32(data, &ts);
    data = Get32(data, &sn);
    data = Get32(data, &una);
    data = Get32(data, &len);
    size -= kKcpHeaderSize;
    if (static_cast<uint32_t>(size) < len)
      return -2;
    if (cmd < kKcpCmdPush || cmd > kKcpCmdWindowTell)
      return -3;

    kcp->rmt_wnd = wnd;
    ParseUna(kcp, una);
    ShrinkBuf(kcp);

    if (cmd == kKcpCmdAck) {
      if (Diff(kcp->current, ts) >= 0)
        UpdateAck(kcp, Diff(kcp->current, ts));
      ParseAck(kcp, sn);
      ShrinkBuf(kcp);
      if (!acked) {
        acked = true;
        max_ack = sn;
      } else if (Diff(sn, max_ack) > 0) {
        max_ack = sn;
      }
    } else if (cmd == kKcpCmdPush) {
      if (Diff(sn, kcp->rcv_nxt + kcp->rcv_wnd) < 0) {
        kcp->acklist.emplace_back(sn, ts);
        if (Diff(sn, kcp->rcv_nxt) >= 0) {
          Segment* s = NewSegment(len);
          if (s) {
            s->conv = conv;
            s->cmd = cmd;
            s->frg = frg;
            s->wnd = wnd;
            s->ts = ts;
            s->sn = sn;
            s->una = una;
            if (len > 0)
              memcpy(s->data, data, len);
            ParseData(kcp, s);
          } else {
            // Without memory the segment cannot be kept: take back its
            // acknowledgement so the peer sends it again.
            kcp->acklist.pop_back();
          }
        }
      }
    } else if (cmd == kKcpCmdWindowAsk) {
      kcp->probe |= kAskTell;
    }
    data += len;
    size -= len;
  }

  if (acked)
    ParseFastAck(kcp, max_ack);

  if (Diff(kcp->snd_una, prev_una) > 0 && kcp->cwnd < kcp->rmt_wnd) {
    const uint32_t mss = kcp->mss;
    if (kcp->cwnd < kcp->ssthresh) {
      ++kcp->cwnd;
      kcp->incr += mss;
    } else {
      if (kcp->incr < mss)
        kcp->incr = mss;
      kcp->incr += (mss * mss) / kcp->incr + (mss / 16);
      if ((kcp->cwnd + 1) * mss <= kcp->incr)
        ++kcp->cwnd;
    }
    if (kcp->cwnd > kcp->rmt_wnd) {
      kcp->cwnd = kcp->rmt_wnd;
      kcp->incr = kcp->rmt_wnd * mss;
    }
  }
  return 0;
}

int kcp_free_window(const KcpControlBlock* kcp) {
  if (kcp->nrcv_que < kcp->rcv_wnd)
    return static_cast<int>(kcp->rcv_wnd - kcp->nrcv_que);
  return 0;
}

void kcp_flush(KcpControlBlock* kcp) {
  if (!kcp->updated)
    return;
  const uint32_t current = kcp->current;
  Segment seg;
  memset(&seg, 0, sizeof(seg));
  seg.conv = kcp->conv;
  seg.cmd = kKcpCmdAck;
  seg.wnd = static_cast<uint32_t>(kcp_free_window(kcp));
  seg.una = kcp->rcv_nxt;

  for (const auto& ack : kcp->acklist) {
    seg.sn = ack.first;
    seg.ts = ack.second;
    Append(kcp, seg, nullptr);
  }
  kcp->acklist.clear();

  if (kcp->rmt_wnd == 0) {
    if (kcp->probe_wait == 0) {
      kcp->probe_wait = kProbeInitial;
      kcp->ts_probe = current + kcp->probe_wait;
    } else if (Diff(current, kcp->ts_probe) >= 0) {
      if (kcp->probe_wait < kProbeInitial)
        kcp->probe_wait = kProbeInitial;
      kcp->probe_wait += kcp->probe_wait / 2;
      if (kcp->probe_wait > kProbeLimit)
        kcp->probe_wait = kProbeLimit;
      kcp->ts_probe = current + kcp->probe_wait;
      kcp->probe |= kAskSend;
    }
  } else {
    kcp->ts_probe = 0;
    kcp->probe_wait = 0;
  }

  seg.ts = 0;
  seg.sn = 0;
  if (kcp->probe & kAskSend) {
    seg.cmd = kKcpCmdWindowAsk;
    Append(kcp, seg, nullptr);
  }
  if (kcp->probe & kAskTell) {
    seg.cmd = kKcpCmdWindowTell;
    Append(kcp, seg, nullptr);
  }
  kcp->probe = 0;

  uint32_t window = kcp->snd_wnd < kcp->rmt_wnd ? kcp->snd_wnd : kcp->rmt_wnd;
  if (kcp->nocwnd == 0 && kcp->cwnd < window)
    window = kcp->cwnd;

  while (Diff(kcp->snd_nxt, kcp->snd_una + window) < 0 &&
         !kcp->snd_queue.empty()) {
    Segment* s = kcp->snd_queue.front();
    List::Unlink(s);
    kcp->snd_buf.push_back(s);
    s->conv = kcp->conv;
    s->cmd = kKcpCmdPush;
    s->wnd = seg.wnd;
    s->ts = current;
    s->sn = kcp->snd_nxt++;
    s->una = kcp->rcv_nxt;
    s->resend_time = current;
    s->seg_rto = static_cast<uint32_t>(kcp->rx_rto);
    s->fast_ack = 0;
    s->xmit = 0;
  }

  const uint32_t resent =
      kcp->fastresend > 0 ? static_cast<uint32_t>(kcp->fastresend)
                          : 0xFFFFFFFFu;
  const uint32_t first_delay =
      kcp->nodelay == 0 ? static_cast<uint32_t>(kcp->rx_rto >> 3) : 0;
  bool lost = false;
  bool change = false;

  for (Link* l = kcp->snd_buf.head.next; !kcp->snd_buf.end(l); l = l->next) {
    Segment* s = Seg(l);
    bool send = false;
    if (s->xmit == 0) {
      send = true;
      ++s->xmit;
      s->seg_rto = static_cast<uint32_t>(kcp->rx_rto);
      s->resend_time = current + s->seg_rto + first_delay;
    } else if (Diff(current, s->resend_time) >= 0) {
      send = true;
      ++s->xmit;
      if (kcp->nodelay == 0)
        s->seg_rto += static_cast<uint32_t>(kcp->rx_rto);
      else
        s->seg_rto += static_cast<uint32_t>(kcp->rx_rto / 2);
      s->resend_time = current + s->seg_rto;
      lost = true;
    } else if (s->fast_ack >= resent) {
      send = true;
      ++s->xmit;
      s->fast_ack = 0;
      s->resend_time = current + s->seg_rto;
      change = true;
    }
    if (send) {
      s->ts = current;
      s->wnd = seg.wnd;
      s->una = kcp->rcv_nxt;
      Append(kcp, *s, s->data);
      if (s->xmit >= kcp->dead_link)
        kcp->state = kKcpDeadLinkState;
    }
  }

  Output(kcp);

  if (change) {
    const uint32_t inflight = kcp->snd_nxt - kcp->snd_una;
    kcp->ssthresh = inflight / 2;
    if (kcp->ssthresh < kMinSsthresh)
      kcp->ssthresh = kMinSsthresh;
    kcp->cwnd = kcp->ssthresh + resent;
    kcp->incr = kcp->cwnd * kcp->mss;
  }
  if (lost) {
    kcp->ssthresh = window / 2;
    if (kcp->ssthresh < kMinSsthresh)
      kcp->ssthresh = kMinSsthresh;
    kcp->cwnd = 1;
    kcp->incr = kcp->mss;
  }
  if (kcp->cwnd < 1) {
    kcp->cwnd = 1;
    kcp->incr = kcp->mss;
  }
}

void kcp_update(KcpControlBlock* kcp, uint32_t current) {
  kcp->current = current;
  if (!kcp->updated) {
    kcp->updated = 1;
    kcp->ts_flush = current;
  }
  int32_t slap = Diff(current, kcp->ts_flush);
  if (slap >= kResyncMs || slap < -kResyncMs) {
    kcp->ts_flush = current;
    slap = 0;
  }
  if (slap >= 0) {
    kcp->ts_flush += kcp->interval;
    if (Diff(current, kcp->ts_flush) >= 0)
      kcp->ts_flush = current + kcp->interval;
    kcp_flush(kcp);
  }
}

int kcp_set_nodelay(KcpControlBlock* kcp,
                    int nodelay,
                    int interval,
                    int resend,
                    int nc) {
  if (nodelay >= 0) {
    kcp->nodelay = static_cast<uint32_t>(nodelay);
    kcp->rx_minrto = nodelay ? kMinRtoNoDelay : kMinRtoNormal;
  }
  if (interval >= 0) {
    if (interval > 5000)
      interval = 5000;
    else if (interval < 10)
      interval = 10;
    kcp->interval = static_cast<uint32_t>(interval);
  }
  if (resend >= 0)
    kcp->fastresend = resend;
  if (nc >= 0)
    kcp->nocwnd = nc;
  return 0;
}

int kcp_set_window(KcpControlBlock* kcp, int send_window, int receive_window) {
  if (!kcp)
    return 0;
  if (send_window > 0)
    kcp->snd_wnd = static_cast<uint32_t>(send_window);
  if (receive_window > 0)
    kcp->rcv_wnd = static_cast<uint32_t>(receive_window);
  return 0;
}

uint32_t kcp_state(const KcpControlBlock* kcp) {
  return kcp->state;
}

KcpStats kcp_stats(const KcpControlBlock* kcp) {
  KcpStats s;
  s.send_unacked = kcp->snd_una;
  s.send_next = kcp->snd_nxt;
  s.receive_next = kcp->rcv_nxt;
  s.srtt = kcp->rx_srtt;
  s.rtt_var = kcp->rx_rttvar;
  s.rto = kcp->rx_rto;
  s.cwnd = kcp->cwnd;
  s.ssthresh = kcp->ssthresh;
  s.remote_window = kcp->rmt_wnd;
  s.send_queue = kcp->snd_queue.size();
  s.send_buffer = kcp->snd_buf.size();
  s.receive_buffer = kcp->rcv_buf.size();
  s.receive_queue = kcp->rcv_queue.size();
  s.probe_wait = kcp->probe_wait;
  s.probe_time = kcp->ts_probe;
  s.next_flush = kcp->ts_flush;
  return s;
}

}  // namespace rtcbase
