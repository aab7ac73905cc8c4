/*
 * Converts between the recording's bytes and records in memory, without doing any I/O. Writing
 * yields a header, then for each record everything but its last part, which the caller appends.
 * Reading decodes the fixed-size head first, because its length tells how many body bytes must be
 * at hand for DecodeBody. Integers are put together byte by byte, so the host's byte order and
 * alignment do not matter.
 */
#include "kvf_format.h"

#include <string.h>

namespace mediacrate {
namespace {

void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xff));
  out->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would shift
  // into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Reads a u16-prefixed text at |*pos| of a body of |length|.
bool GetText(const uint8_t* body,
             uint32_t length,
             uint32_t* pos,
             std::string* text) {
  // |*pos| never passes |length|, so the subtraction cannot wrap. On failure |*pos| may already be
  // past the prefix, so callers must give up on the body.
  if (length - *pos < 2)
    return false;
  const uint16_t n = Get16(body + *pos);
  *pos += 2;
  if (length - *pos < n)
    return false;
  text->assign(reinterpret_cast<const char*>(body + *pos), n);
  *pos += n;
  return true;
}

}  // namespace

std::string EncodeHeader(bool realtime, int64_t startTimeMs) {
  std::string out("NKVF");
  Put16(&out, kFormatVersion);
  Put16(&out, realtime ? 1 : 0);
  const uint64_t t = static_cast<uint64_t>(startTimeMs);
  Put32(&out, static_cast<uint32_t>(t & 0xffffffffu));
  Put32(&out, static_cast<uint32_t>(t >> 32));
  return out;
}

// Reads 16 bytes unchecked, so the caller must have them all. The outputs are set only on success,
// and flag bits other than bit 0 are ignored.
bool DecodeHeader(const uint8_t* data, bool* realtime, int64_t* startTimeMs) {
  if (memcmp(data, "NKVF", 4) != 0 || Get16(data + 4) != kFormatVersion)
    return false;
  *realtime = (Get16(data + 6) & 1) != 0;
  *startTimeMs = static_cast<int64_t>(static_cast<uint64_t>(Get32(data + 8)) |
                                      (static_cast<uint64_t>(Get32(data + 12))
                                       << 32));
  return true;
}

bool EncodeRecordHead(uint8_t kind,
                      uint32_t stamp,
                      const std::string& name,
                      bool withType,
                      uint16_t type,
                      const std::string* parm,
                      size_t tailLength,
                      std::string* out) {
  // Both lengths are stored as u16; a longer text would be cut to a wrong length by the casts
  // below.
  if (name.size() > 0xffff || (parm && parm->size() > 0xffff))
    return false;
  // The length counts the tail although |out| does not hold it, so exactly |tailLength| bytes must
  // follow. A meta record "k" with a one-byte value has body 2 + 1 + 1 = 4, and |out| gets 9 + 3 =
  // 12 bytes.
  const size_t body = 2 + name.size() + (withType ? 2 : 0) +
                      (parm ? 2 + parm->size() : 0) + tailLength;
  if (body > kMaxBodyLength)
    return false;
  out->clear();
  out->push_back(static_cast<char>(kind));
  Put32(out, stamp);
  Put32(out, static_cast<uint32_t>(body));
  Put16(out, static_cast<uint16_t>(name.size()));
  out->append(name);
  if (withType)
    Put16(out, type);
  if (parm) {
    Put16(out, static_cast<uint16_t>(parm->size()));
    out->append(*parm);
  }
  return true;
}

RecordHead DecodeRecordHead(const uint8_t* data) {
  return RecordHead{data[0], Get32(data + 1), Get32(data + 5)};
}

// |body| must hold |head.length| bytes. On false the record may be partly filled and must not be
// used; |*why| is set only then, to a string literal.
bool DecodeBody(const RecordHead& head,
                const uint8_t* body,
                KvfRecord* record,
                const char** why) {
  const uint32_t length = head.length;
  uint32_t pos = 0;
  record->stampMs = head.stamp;
  // Callers reuse one record, so what an earlier one left must go: a kind without a type or data
  // does not set them.
  record->type = 0;
  record->text.clear();
  record->data.clear();
  if (head.kind < KvfRecord::kMeta || head.kind > KvfRecord::kMedia) {
    *why = "unknown kind";
    return false;
  }
  record->kind = static_cast<KvfRecord::Kind>(head.kind);
  if (!GetText(body, length, &pos, &record->name)) {
    *why = "name longer than the record";
    return false;
  }
  if (record->name.empty()) {
    *why = "empty name";
    return false;
  }
  if (head.kind == KvfRecord::kStream || head.kind == KvfRecord::kMedia) {
    if (length - pos < 2) {
      *why = "type beyond the record";
      return false;
    }
    record->type = Get16(body + pos);
    pos += 2;
  }
  if (head.kind == KvfRecord::kMedia) {
    if (record->type != 1 && record->type != 2) {
      *why = "media kind not audio or video";
      return false;
    }
    if (!GetText(body, length, &pos, &record->text)) {
      *why = "parameters longer than the record";
      return false;
    }
    // Only media needs a non-empty last part; a value, payload or stream text may be empty.
    if (pos == length) {
      *why = "empty frame";
      return false;
    }
    record->data.assign(reinterpret_cast<const char*>(body + pos),
                        length - pos);
  } else {
    record->text.assign(reinterpret_cast<const char*>(body + pos),
                        length - pos);
  }
  return true;
}

}  // namespace mediacrate
