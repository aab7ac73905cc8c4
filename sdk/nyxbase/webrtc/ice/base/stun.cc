/*
 * Builds, parses and checks STUN messages: a 20-byte header followed by type-length-value
 * attributes padded to four bytes. A message owns its attributes and asks AttributeValueType which
 * attribute class fits a type number; the ICE subclass extends that table and reuses the parser.
 * Attributes read and write only their values, while the message handles the headers and the total
 * length. Integrity and fingerprint are computed over the serialized bytes, so each is added after
 * the attributes it must cover, the fingerprint last. The two validators work on raw received
 * bytes and need no parsed message.
 */
#include "webrtc/ice/base/stun.h"

#include <string.h>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/crc32.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/socket.h"

namespace cricket {

const char STUN_ERROR_REASON_BAD_REQUEST[] = "Bad Request";
const char STUN_ERROR_REASON_UNAUTHORIZED[] = "Unauthorized";
const char STUN_ERROR_REASON_ROLE_CONFLICT[] = "Role Conflict";
const char STUN_ERROR_REASON_SERVER_ERROR[] = "Server Error";

namespace {

// The two class bits of a message type: neither set is a request, 0x0100 a success response, both
// an error response, and 0x0010 alone an indication.
const uint16_t kClassMask = 0x0110;
const size_t kIpv4AddressSize = 4;
// One zero byte, one family byte and two port bytes, then 4 or 16 address bytes: 8 or 20 in total.
const size_t kStunAddressAttrIpv4Length = 8;
const size_t kStunAddressAttrIpv6Length = 20;
// The magic cookie in network byte order, so it can be compared and XORed byte by byte whatever
// the host's endianness.
const char kMagicCookieBytes[4] = {0x21, 0x12, static_cast<char>(0xA4), 0x42};

// Rounds up to a multiple of four: 5 gives 8, while 8 and 0 stay as they are.
size_t Padded(size_t length) {
  return (length + 3) & ~static_cast<size_t>(3);
}

// Goes through unsigned bytes because char may be signed, and a byte above 0x7F would then spread
// its sign over the result. The caller must know that two bytes are readable.
uint16_t GetBE16(const char* p) {
  const uint8_t* u = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint16_t>((u[0] << 8) | u[1]);
}

uint32_t GetBE32(const char* p) {
  const uint8_t* u = reinterpret_cast<const uint8_t*>(p);
  // The first byte is widened to unsigned before the shift; as a promoted int, a value of 0x80 or
  // more would run into the sign bit.
  return (static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) |
         u[3];
}

void SetBE16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v >> 8);
  p[1] = static_cast<char>(v);
}

}  // namespace

// Sets the success bit, so request 0x0001 becomes 0x0101. Anything that is not a request gets no
// response type and yields -1.
int GetStunSuccessResponseType(int request_type) {
  return (request_type & kClassMask) == 0 ? (request_type | 0x0100) : -1;
}

// Sets both class bits, so request 0x0001 becomes 0x0111; a non-request yields -1.
int GetStunErrorResponseType(int request_type) {
  return (request_type & kClassMask) == 0 ? (request_type | 0x0110) : -1;
}

bool IsStunSuccessResponseType(int type) {
  return (type & kClassMask) == 0x0100;
}

bool IsStunErrorResponseType(int type) {
  return (type & kClassMask) == 0x0110;
}

bool ComputeLongTermKey(const std::string& username,
                        const std::string& realm,
                        const std::string& password,
                        std::string* key) {
  // The long-term key is the raw MD5 digest of the three parts joined by colons, for example
  // "user:realm:pass". It is binary, not hex text, so it has to be handled with its size.
  std::string input = username + ":" + realm + ":" + password;
  char digest[rtc::MessageDigest::kMaxSize];
  size_t size = rtc::ComputeDigest(rtc::DIGEST_MD5, input.data(), input.size(),
                                   digest, sizeof(digest));
  // A zero size means the digest failed; key is then left as it was.
  if (size == 0)
    return false;
  key->assign(digest, size);
  return true;
}

// Attributes.

StunAttribute* StunAttribute::Create(StunAttributeValueType value_type,
                                     uint16_t type,
                                     uint16_t length,
                                     StunMessage* owner) {
  // The caller owns the result. The length passed on is the one announced on the wire, and the
  // attribute's Read relies on it to know how much to take.
  switch (value_type) {
    case STUN_VALUE_ADDRESS:
      return new StunAddressAttribute(type, length);
    case STUN_VALUE_XOR_ADDRESS:
      return new StunXorAddressAttribute(type, length, owner);
    case STUN_VALUE_UINT32:
      // The integer classes fix their own length, so the announced length is lost here; the
      // message parser checks it beforehand.
      return new StunUInt32Attribute(type);
    case STUN_VALUE_UINT64:
      return new StunUInt64Attribute(type);
    case STUN_VALUE_BYTE_STRING:
      return new StunByteStringAttribute(type, length);
    case STUN_VALUE_ERROR_CODE:
      return new StunErrorCodeAttribute(type, length);
    case STUN_VALUE_UINT16_LIST:
      return new StunUInt16ListAttribute(type, length);
    default:
      return nullptr;
  }
}

StunAddressAttribute* StunAttribute::CreateAddress(uint16_t type) {
  return new StunAddressAttribute(type, 0);
}

StunXorAddressAttribute* StunAttribute::CreateXorAddress(uint16_t type) {
  // Without an owner there is no transaction id to mask with, and GetXoredIP gives a nil address,
  // so the attribute cannot be written until it belongs to a message.
  return new StunXorAddressAttribute(type, 0, nullptr);
}

StunUInt32Attribute* StunAttribute::CreateUInt32(uint16_t type) {
  return new StunUInt32Attribute(type);
}

StunUInt64Attribute* StunAttribute::CreateUInt64(uint16_t type) {
  return new StunUInt64Attribute(type);
}

StunByteStringAttribute* StunAttribute::CreateByteString(uint16_t type) {
  // Zero is a length here, not a text pointer: this picks the constructor that leaves the value
  // empty until CopyBytes fills it.
  return new StunByteStringAttribute(type, static_cast<uint16_t>(0));
}

StunErrorCodeAttribute* StunAttribute::CreateErrorCode() {
  // Starts at the minimum size because the code word is written even when the reason is empty.
  return new StunErrorCodeAttribute(STUN_ATTR_ERROR_CODE,
                                    StunErrorCodeAttribute::MIN_SIZE);
}

StunUInt16ListAttribute* StunAttribute::CreateUnknownAttributes() {
  return new StunUInt16ListAttribute(STUN_ATTR_UNKNOWN_ATTRIBUTES, 0);
}

void StunAttribute::WritePadding(rtc::ByteBuffer* buf) const {
  static const char kZeros[4] = {0, 0, 0, 0};
  // The length field excludes padding, so the gap is worked out here: a 5-byte value gets 3 zeros,
  // an 8-byte value none. The gap is at most 3.
  size_t pad = Padded(length_) - length_;
  if (pad > 0)
    buf->WriteBytes(kZeros, pad);
}

void StunAttribute::ConsumePadding(rtc::ByteBuffer* buf) const {
  size_t pad = Padded(length_) - length_;
  // Padding after the last attribute may be missing; a partial one leaves
  // bytes that no attribute header fits in, and the message read fails.
  if (pad > 0 && buf->Length() >= pad)
    buf->Consume(pad);
}

// Address.

StunAddressAttribute::StunAddressAttribute(uint16_t type,
                                           const rtc::SocketAddress& addr)
    : StunAttribute(type, 0) {
  // Going through SetAddress replaces the zero length with the one that suits the address family.
  SetAddress(addr);
}

StunAddressAttribute::StunAddressAttribute(uint16_t type, uint16_t length)
    : StunAttribute(type, length) {}

// Maps the socket family to the wire code. A nil address gives UNDEF, which the Write methods take
// as a reason to refuse.
StunAddressFamily StunAddressAttribute::family() const {
  switch (address_.ipaddr().family()) {
    case rtc::kAfInet:
      return STUN_ADDRESS_IPV4;
    case rtc::kAfInet6:
      return STUN_ADDRESS_IPV6;
  }
  return STUN_ADDRESS_UNDEF;
}

void StunAddressAttribute::SetAddress(const rtc::SocketAddress& addr) {
  address_ = addr;
  // The IP is already stored by now; this call is needed for the length it derives from the
  // family.
  SetIP(addr.ipaddr());
}

void StunAddressAttribute::SetIP(const rtc::IPAddress& ip) {
  address_.SetIP(ip);
  // A message adds up lengths in AddAttribute, so the family should be settled before the
  // attribute is added.
  switch (ip.family()) {
    case rtc::kAfInet:
      SetLength(kStunAddressAttrIpv4Length);
      break;
    case rtc::kAfInet6:
      SetLength(kStunAddressAttrIpv6Length);
      break;
    default:
      SetLength(0);
  }
}

namespace {

// Family, port and address bytes of an address value whose length was
// checked against the family; false for anything malformed.
bool ReadAddressValue(rtc::ByteBuffer* buf,
                      size_t length,
                      uint16_t* port,
                      rtc::IPAddress* ip) {
  uint8_t zero, family;
  if (length != kStunAddressAttrIpv4Length &&
      length != kStunAddressAttrIpv6Length)
    return false;
  // The first byte is only stepped over; its value is not checked.
  if (!buf->ReadUInt8(&zero) || !buf->ReadUInt8(&family))
    return false;
  // The length passed the test above as 8 or 20, but it must also agree with the family: an IPv4
  // value announced as 20 bytes is refused.
  if (family == STUN_ADDRESS_IPV4) {
    if (length != kStunAddressAttrIpv4Length)
      return false;
    in_addr v4;
    // The port is converted to host order by the reader, whereas the address bytes are copied raw
    // because in_addr holds them in network order.
    if (!buf->ReadUInt16(port) ||
        !buf->ReadBytes(reinterpret_cast<char*>(&v4), sizeof(v4)))
      return false;
    *ip = rtc::IPAddress(v4);
    return true;
  }
  if (family == STUN_ADDRESS_IPV6) {
    if (length != kStunAddressAttrIpv6Length)
      return false;
    in6_addr v6;
    if (!buf->ReadUInt16(port) ||
        !buf->ReadBytes(reinterpret_cast<char*>(&v6), sizeof(v6)))
      return false;
    *ip = rtc::IPAddress(v6);
    return true;
  }
  return false;
}

// Expects an IPv4 or IPv6 address, since everything that is not IPv4 takes the IPv6 branch. Both
// callers rule out an unknown family first.
void WriteIPBytes(rtc::ByteBuffer* buf, const rtc::IPAddress& ip) {
  if (ip.family() == rtc::kAfInet) {
    in_addr v4 = ip.ipv4_address();
    buf->WriteBytes(reinterpret_cast<const char*>(&v4), sizeof(v4));
  } else {
    in6_addr v6 = ip.ipv6_address();
    buf->WriteBytes(reinterpret_cast<const char*>(&v6), sizeof(v6));
  }
}

}  // namespace

bool StunAddressAttribute::Read(rtc::ByteBuffer* buf) {
  // Parsing goes into locals, so a malformed value leaves the stored address unchanged.
  uint16_t port = 0;
  rtc::IPAddress ip;
  if (!ReadAddressValue(buf, length(), &port, &ip))
    return false;
  SetAddress(rtc::SocketAddress(ip, port));
  return true;
}

// Shared by the plain and the XOR form. The port is a parameter because the XOR form passes a
// masked one. An unknown family fails before any byte is written.
bool StunAddressAttribute::WriteHeader(rtc::ByteBuffer* buf,
                                       const char* error_text,
                                       uint16_t port) const {
  StunAddressFamily address_family = family();
  if (address_family == STUN_ADDRESS_UNDEF) {
    LOG(LS_ERROR) << error_text;
    return false;
  }
  buf->WriteUInt8(0);
  buf->WriteUInt8(address_family);
  buf->WriteUInt16(port);
  return true;
}

bool StunAddressAttribute::Write(rtc::ByteBuffer* buf) const {
  if (!WriteHeader(buf, "Error writing address attribute: unknown family.",
                   address_.port()))
    return false;
  WriteIPBytes(buf, address_.ipaddr());
  return true;
}

// XOR address.

StunXorAddressAttribute::StunXorAddressAttribute(
    uint16_t type,
    const rtc::SocketAddress& addr)
    : StunAddressAttribute(type, addr), owner_(nullptr) {}

StunXorAddressAttribute::StunXorAddressAttribute(uint16_t type,
                                                 uint16_t length,
                                                 StunMessage* owner)
    : StunAddressAttribute(type, length), owner_(owner) {}

// XOR undoes itself, so the same method decodes in Read and encodes in Write. A nil address is the
// failure signal.
rtc::IPAddress StunXorAddressAttribute::GetXoredIP(
    const rtc::IPAddress& ip) const {
  if (!owner_)
    return rtc::IPAddress();
  if (ip.family() == rtc::kAfInet) {
    in_addr v4 = ip.ipv4_address();
    uint8_t* b = reinterpret_cast<uint8_t*>(&v4);
    for (size_t i = 0; i < kIpv4AddressSize; ++i)
      b[i] ^= static_cast<uint8_t>(kMagicCookieBytes[i]);
    return rtc::IPAddress(v4);
  }
  if (ip.family() == rtc::kAfInet6) {
    const std::string& id = owner_->transaction_id();
    // The 16 IPv6 bytes are masked with 4 cookie bytes plus a 12-byte id. A 16-byte legacy id does
    // not fit this scheme and gives the nil address.
    if (id.size() != kStunTransactionIdLength)
      return rtc::IPAddress();
    in6_addr v6 = ip.ipv6_address();
    uint8_t* b = reinterpret_cast<uint8_t*>(&v6);
    for (size_t i = 0; i < 4; ++i)
      b[i] ^= static_cast<uint8_t>(kMagicCookieBytes[i]);
    for (size_t i = 0; i < kStunTransactionIdLength; ++i)
      b[4 + i] ^= static_cast<uint8_t>(id[i]);
    return rtc::IPAddress(v6);
  }
  return rtc::IPAddress();
}

bool StunXorAddressAttribute::Read(rtc::ByteBuffer* buf) {
  uint16_t port = 0;
  rtc::IPAddress ip;
  if (!ReadAddressValue(buf, length(), &port, &ip))
    return false;
  // The port is masked with the upper half of the cookie, 0x2112: port 5000 is 0x1388 and travels
  // as 0x329A.
  uint16_t xored_port = port ^ (STUN_MAGIC_COOKIE >> 16);
  // The length is the one read, whatever the decoded address turns into.
  uint16_t read_length = static_cast<uint16_t>(length());
  SetAddress(rtc::SocketAddress(GetXoredIP(ip), xored_port));
  // For an IPv6 value under a legacy id GetXoredIP returns nil and SetAddress sets the length to
  // 0; this puts 20 back, so the message's total still counts the value.
  SetLength(read_length);
  return true;
}

bool StunXorAddressAttribute::Write(rtc::ByteBuffer* buf) const {
  if (family() == STUN_ADDRESS_UNDEF) {
    LOG(LS_ERROR) << "Error writing xor-address attribute: unknown family.";
    return false;
  }
  rtc::IPAddress xored = GetXoredIP(address_.ipaddr());
  // Unspecified means the masking was impossible: no owner, or IPv6 with a legacy transaction id.
  // Stopping here keeps a half-written value out of the buffer.
  if (xored.family() == rtc::kAfUnspec)
    return false;
  uint16_t port = address_.port() ^ (STUN_MAGIC_COOKIE >> 16);
  if (!WriteHeader(buf, "Error writing xor-address attribute: unknown family.",
                   port))
    return false;
  WriteIPBytes(buf, xored);
  return true;
}

// Integers.

StunUInt32Attribute::StunUInt32Attribute(uint16_t type, uint32_t value)
    : StunAttribute(type, 4), bits_(value) {}

// The length is fixed at 4 whatever the wire said, so a parser has to compare the announced length
// before creating this object.
StunUInt32Attribute::StunUInt32Attribute(uint16_t type)
    : StunAttribute(type, 4), bits_(0) {}

bool StunUInt32Attribute::Read(rtc::ByteBuffer* buf) {
  if (length() != 4 || !buf->ReadUInt32(&bits_))
    return false;
  return true;
}

bool StunUInt32Attribute::Write(rtc::ByteBuffer* buf) const {
  // Four bytes are already aligned, so no padding follows; the same goes for the 8-byte integer.
  buf->WriteUInt32(bits_);
  return true;
}

StunUInt64Attribute::StunUInt64Attribute(uint16_t type, uint64_t value)
    : StunAttribute(type, 8), bits_(value) {}

StunUInt64Attribute::StunUInt64Attribute(uint16_t type)
    : StunAttribute(type, 8), bits_(0) {}

bool StunUInt64Attribute::Read(rtc::ByteBuffer* buf) {
  if (length() != 8 || !buf->ReadUInt64(&bits_))
    return false;
  return true;
}

bool StunUInt64Attribute::Write(rtc::ByteBuffer* buf) const {
  buf->WriteUInt64(bits_);
  return true;
}

// Byte strings.

StunByteStringAttribute::StunByteStringAttribute(uint16_t type)
    : StunAttribute(type, 0) {}

StunByteStringAttribute::StunByteStringAttribute(uint16_t type,
                                                 const std::string& str)
    : StunAttribute(type, 0) {
  CopyBytes(str.data(), str.size());
}

StunByteStringAttribute::StunByteStringAttribute(uint16_t type,
                                                 const void* bytes,
                                                 size_t length)
    : StunAttribute(type, 0) {
  CopyBytes(bytes, length);
}

StunByteStringAttribute::StunByteStringAttribute(uint16_t type,
                                                 uint16_t length)
    : StunAttribute(type, length) {}

// Stops at the first NUL. Binary values such as an HMAC need the overload that takes a size.
void StunByteStringAttribute::CopyBytes(const char* bytes) {
  CopyBytes(bytes, strlen(bytes));
}

void StunByteStringAttribute::CopyBytes(const void* bytes, size_t length) {
  // The wire length is 16 bits; a longer value could not be written back.
  if (length > 0xFFFF)
    length = 0xFFFF;
  bytes_.assign(static_cast<const char*>(bytes), length);
  // The stored length is the unpadded one; padding is added by Write and counted by the message.
  SetLength(static_cast<uint16_t>(length));
}

bool StunByteStringAttribute::Read(rtc::ByteBuffer* buf) {
  if (!buf->ReadString(&bytes_, length()))
    return false;
  // The padding has to go now, or the message would read it as the start of the next attribute
  // header.
  ConsumePadding(buf);
  return true;
}

bool StunByteStringAttribute::Write(rtc::ByteBuffer* buf) const {
  buf->WriteBytes(bytes_.data(), bytes_.size());
  WritePadding(buf);
  return true;
}

// Error code.

StunErrorCodeAttribute::StunErrorCodeAttribute(uint16_t type,
                                               int code,
                                               const std::string& reason)
    : StunAttribute(type, 0), class_(0), number_(0) {
  SetCode(code);
  SetReason(reason);
}

StunErrorCodeAttribute::StunErrorCodeAttribute(uint16_t type, uint16_t length)
    : StunAttribute(type, length), class_(0), number_(0) {}

// Splits the code into its hundreds and the rest: 420 becomes class 4 and number 20. The class
// should fit in three bits, since Read keeps no more than that.
void StunErrorCodeAttribute::SetCode(int code) {
  class_ = static_cast<uint8_t>(code / 100);
  number_ = static_cast<uint8_t>(code % 100);
}

void StunErrorCodeAttribute::SetReason(const std::string& reason) {
  // Cut so that the code word plus the reason still fits in the 16-bit length field. The cut
  // counts bytes, not characters.
  reason_ = reason.substr(0, 0xFFFF - MIN_SIZE);
  SetLength(static_cast<uint16_t>(MIN_SIZE + reason_.size()));
}

bool StunErrorCodeAttribute::Read(rtc::ByteBuffer* buf) {
  uint32_t val;
  // The minimum check also protects the subtraction further down, which would wrap around for a
  // shorter length.
  if (length() < MIN_SIZE || !buf->ReadUInt32(&val))
    return false;
  // Nonzero reserved bits are logged but tolerated; only the lower 11 bits are used.
  if ((val >> 11) != 0)
    LOG(LS_ERROR) << "error-code bits not zero";
  // For the word 0x0414 this gives class 4 and number 20, that is, error 420.
  class_ = static_cast<uint8_t>((val >> 8) & 0x7);
  number_ = static_cast<uint8_t>(val & 0xff);
  if (!buf->ReadString(&reason_, length() - MIN_SIZE))
    return false;
  ConsumePadding(buf);
  return true;
}

bool StunErrorCodeAttribute::Write(rtc::ByteBuffer* buf) const {
  buf->WriteUInt32(class_ << 8 | number_);
  buf->WriteString(reason_);
  WritePadding(buf);
  return true;
}

// List of 16-bit values.

StunUInt16ListAttribute::StunUInt16ListAttribute(uint16_t type,
                                                 uint16_t length)
    : StunAttribute(type, length) {}

void StunUInt16ListAttribute::AddType(uint16_t value) {
  attr_types_.push_back(value);
  // Two bytes per entry: three entries make a length of 6, which Write pads to 8.
  SetLength(static_cast<uint16_t>(attr_types_.size() * 2));
}

bool StunUInt16ListAttribute::Read(rtc::ByteBuffer* buf) {
  // An odd length cannot be a list of 16-bit values.
  if (length() % 2)
    return false;
  // Reading replaces the list, so a second Read does not append to the first.
  attr_types_.clear();
  for (size_t i = 0; i < length() / 2; ++i) {
    uint16_t attr;
    if (!buf->ReadUInt16(&attr))
      return false;
    attr_types_.push_back(attr);
  }
  // An odd number of entries leaves two padding bytes to skip.
  ConsumePadding(buf);
  return true;
}

bool StunUInt16ListAttribute::Write(rtc::ByteBuffer* buf) const {
  for (uint16_t attr : attr_types_)
    buf->WriteUInt16(attr);
  WritePadding(buf);
  return true;
}

// Message.

StunMessage::StunMessage()
    : type_(0), length_(0), transaction_id_("0000000000000000") {}

// Attributes taken in by AddAttribute or created by Read die with the message, so pointers from
// the getters must not be kept longer.
StunMessage::~StunMessage() {
  ClearAttributes();
}

// Leaves length_ alone; Read, which calls this between messages, computes it afresh at the end.
void StunMessage::ClearAttributes() {
  for (StunAttribute* attr : attrs_)
    delete attr;
  attrs_.clear();
}

// Only the current and the legacy size are accepted, and a refused id leaves the old one in place.
// Set the id before adding integrity or a fingerprint, because both cover it.
bool StunMessage::SetTransactionID(const std::string& id) {
  if (id.size() != kStunTransactionIdLength &&
      id.size() != kStunLegacyTransactionIdLength)
    return false;
  transaction_id_ = id;
  return true;
}

// The size of the id is the only mark of a legacy message. Its 16 bytes fill the space of cookie
// plus 12-byte id, so the header is 20 bytes either way.
bool StunMessage::IsLegacy() const {
  return transaction_id_.size() == kStunLegacyTransactionIdLength;
}

// On true the message owns attr. On false the caller still owns it and must delete it, as
// AddMessageIntegrity does.
bool StunMessage::AddAttribute(StunAttribute* attr) {
  // An attribute is refused if its class does not match its type number. The static_casts in the
  // typed getters depend on this.
  if (AttributeValueType(attr->type()) != attr->value_type())
    return false;
  // Counts header and padding too: a 5-byte value adds 4 + 8 = 12.
  size_t added = kStunAttributeHeaderSize + Padded(attr->length());
  // The header's length field is 16 bits: a message that would overflow it
  // could not be written.
  if (length_ + added > 0xFFFF)
    return false;
  attrs_.push_back(attr);
  // XOR addresses need the message's transaction id when they are written, hence the link back.
  attr->SetOwner(this);
  length_ = static_cast<uint16_t>(length_ + added);
  return true;
}

const StunAttribute* StunMessage::GetAttribute(int type) const {
  // The first match wins, so later attributes of the same type are not reachable this way. The
  // message keeps ownership of the result.
  for (const StunAttribute* attr : attrs_) {
    if (attr->type() == type)
      return attr;
  }
  return nullptr;
}

const StunAddressAttribute* StunMessage::GetAddress(int type) const {
  switch (type) {
    case STUN_ATTR_MAPPED_ADDRESS: {
      // A request for the plain mapped address falls back to the XOR form. That works for the
      // caller because the XOR class derives from the address class and stores the decoded
      // address.
      const StunAttribute* mapped = GetAttribute(STUN_ATTR_MAPPED_ADDRESS);
      if (!mapped)
        mapped = GetAttribute(STUN_ATTR_XOR_MAPPED_ADDRESS);
      return static_cast<const StunAddressAttribute*>(mapped);
    }
    default:
      if (AttributeValueType(type) != STUN_VALUE_ADDRESS &&
          AttributeValueType(type) != STUN_VALUE_XOR_ADDRESS)
        return nullptr;
      return static_cast<const StunAddressAttribute*>(GetAttribute(type));
  }
}

const StunUInt32Attribute* StunMessage::GetUInt32(int type) const {
  // Null means either that the attribute is absent or that this type does not hold a 32-bit
  // integer. The check keeps the downcast below valid.
  if (AttributeValueType(type) != STUN_VALUE_UINT32)
    return nullptr;
  return static_cast<const StunUInt32Attribute*>(GetAttribute(type));
}

const StunUInt64Attribute* StunMessage::GetUInt64(int type) const {
  if (AttributeValueType(type) != STUN_VALUE_UINT64)
    return nullptr;
  return static_cast<const StunUInt64Attribute*>(GetAttribute(type));
}

const StunByteStringAttribute* StunMessage::GetByteString(int type) const {
  if (AttributeValueType(type) != STUN_VALUE_BYTE_STRING)
    return nullptr;
  return static_cast<const StunByteStringAttribute*>(GetAttribute(type));
}

const StunErrorCodeAttribute* StunMessage::GetErrorCode() const {
  // No type check is needed: the type number is fixed, and the table maps it to the error code
  // class.
  return static_cast<const StunErrorCodeAttribute*>(
      GetAttribute(STUN_ATTR_ERROR_CODE));
}

const StunUInt16ListAttribute* StunMessage::GetUnknownAttributes() const {
  return static_cast<const StunUInt16ListAttribute*>(
      GetAttribute(STUN_ATTR_UNKNOWN_ATTRIBUTES));
}

// Consumes one whole message. Fields are overwritten as parsing goes on, so after false the
// content should not be used.
bool StunMessage::Read(rtc::ByteBuffer* buf) {
  if (!buf->ReadUInt16(&type_))
    return false;
  // STUN types have the top bit clear. RTP and RTCP packets, with version 2 in the top two bits,
  // are turned away here.
  if (type_ & 0x8000)
    return false;
  if (!buf->ReadUInt16(&length_))
    return false;
  std::string magic_cookie;
  if (!buf->ReadString(&magic_cookie, 4))
    return false;
  std::string transaction_id;
  if (!buf->ReadString(&transaction_id, kStunTransactionIdLength))
    return false;
  // Without the cookie this is a legacy message, and the four bytes just read are the front of its
  // 16-byte id.
  if (memcmp(magic_cookie.data(), kMagicCookieBytes, 4) != 0)
    transaction_id.insert(0, magic_cookie);
  // Must be set before the attribute loop, because IPv6 XOR addresses are decoded with it.
  transaction_id_ = transaction_id;

  // The announced length must match the remaining bytes exactly, so the buffer may not hold a
  // second message or trailing data.
  if (length_ != buf->Length())
    return false;

  ClearAttributes();
  while (buf->Length() > 0) {
    uint16_t attr_type, attr_length;
    if (!buf->ReadUInt16(&attr_type) || !buf->ReadUInt16(&attr_length))
      return false;
    // Every value must lie inside the message before anything reads it.
    if (attr_length > buf->Length())
      return false;
    StunAttributeValueType value_type = AttributeValueType(attr_type);
    if (value_type == STUN_VALUE_UNKNOWN) {
      // Unknown attributes are skipped together with their padding: an announced length of 5
      // consumes 8 bytes. If those are not there, the message fails.
      if (!buf->Consume(Padded(attr_length)))
        return false;
      continue;
    }
    // Create drops the length for the integer classes, so a mismatch has to be caught here.
    if ((value_type == STUN_VALUE_UINT32 && attr_length != 4) ||
        (value_type == STUN_VALUE_UINT64 && attr_length != 8) ||
        (attr_type == STUN_ATTR_MESSAGE_INTEGRITY &&
         attr_length != kStunMessageIntegritySize))
      return false;
    StunAttribute* attr =
        StunAttribute::Create(value_type, attr_type, attr_length, this);
    if (!attr || !attr->Read(buf)) {
      delete attr;
      return false;
    }
    // Added directly instead of through AddAttribute: the class was chosen from the type, and the
    // total is recomputed after the loop.
    attrs_.push_back(attr);
  }
  // The length now counts what this message holds and writes: skipped
  // attributes leave it, and missing final padding is written.
  size_t held = 0;
  for (const StunAttribute* attr : attrs_)
    held += kStunAttributeHeaderSize + Padded(attr->length());
  length_ = static_cast<uint16_t>(held);
  return true;
}

bool StunMessage::Write(rtc::ByteBuffer* buf) const {
  buf->WriteUInt16(type_);
  buf->WriteUInt16(length_);
  // A legacy id already contains the bytes that stand in the cookie's place.
  if (!IsLegacy())
    buf->WriteUInt32(STUN_MAGIC_COOKIE);
  buf->WriteString(transaction_id_);
  for (const StunAttribute* attr : attrs_) {
    buf->WriteUInt16(static_cast<uint16_t>(attr->type()));
    // The attribute header carries the unpadded length, while length_ in the message header
    // includes padding.
    buf->WriteUInt16(static_cast<uint16_t>(attr->length()));
    // When a value refuses to be written, the buffer keeps what was written before it, so the
    // caller should discard it.
    if (!attr->Write(buf))
      return false;
  }
  return true;
}

bool StunMessage::AddMessageIntegrity(const std::string& password) {
  // Passes the size along, so a key with zero bytes in it, such as the digest from
  // ComputeLongTermKey, is used in full.
  return AddMessageIntegrity(password.data(), password.size());
}

bool StunMessage::AddMessageIntegrity(const char* key, size_t keylen) {
  // The dummy value makes the header length count the attribute, as the
  // HMAC must see it.
  StunByteStringAttribute* integrity = new StunByteStringAttribute(
      STUN_ATTR_MESSAGE_INTEGRITY, std::string(kStunMessageIntegritySize, '0'));
  if (!AddAttribute(integrity)) {
    delete integrity;
    return false;
  }
  rtc::ByteBuffer buf;
  if (!Write(&buf))
    return false;
  // The HMAC covers everything before the integrity attribute, while the header length already
  // counts it. With no other attributes the buffer holds 44 bytes, the length field says 24, and
  // the first 20 bytes are hashed.
  size_t msg_len_for_hmac =
      buf.Length() - kStunAttributeHeaderSize - integrity->length();
  char hmac[kStunMessageIntegritySize];
  size_t ret = rtc::ComputeHmac(rtc::DIGEST_SHA_1, key, keylen, buf.Data(),
                                msg_len_for_hmac, hmac, sizeof(hmac));
  if (ret != sizeof(hmac)) {
    LOG(LS_ERROR) << "HMAC computation failed. Message-Integrity "
                  << "has dummy value.";
    return false;
  }
  // Same size as the dummy, so no length changes and the hashed header stays correct.
  integrity->CopyBytes(hmac, sizeof(hmac));
  return true;
}

bool StunMessage::ValidateMessageIntegrity(const char* data,
                                           size_t size,
                                           const std::string& password) {
  // Padded attributes make every complete message a multiple of four long. The size test also
  // guarantees that the header can be read.
  if (size < kStunHeaderSize || (size % 4) != 0)
    return false;
  if (GetBE16(&data[2]) + kStunHeaderSize != size)
    return false;

  size_t current_pos = kStunHeaderSize;
  bool has_message_integrity = false;
  // Walks the raw attributes until the first integrity attribute. An oversized length only moves
  // the position past the end and stops the loop.
  while (current_pos + kStunAttributeHeaderSize <= size) {
    uint16_t attr_type = GetBE16(&data[current_pos]);
    uint16_t attr_length = GetBE16(&data[current_pos + 2]);
    if (attr_type == STUN_ATTR_MESSAGE_INTEGRITY) {
      if (attr_length != kStunMessageIntegritySize ||
          current_pos + kStunAttributeHeaderSize + attr_length > size)
        return false;
      has_message_integrity = true;
      break;
    }
    current_pos += kStunAttributeHeaderSize + Padded(attr_length);
  }
  if (!has_message_integrity)
    return false;

  size_t mi_pos = current_pos;
  // Only the bytes before the integrity attribute are hashed. They are copied because the header
  // length may have to be changed.
  std::string temp(data, mi_pos);
  if (size > mi_pos + kStunAttributeHeaderSize + kStunMessageIntegritySize) {
    // Attributes after the integrity (FINGERPRINT) were not counted when it
    // was computed.
    size_t extra_offset =
        size - (mi_pos + kStunAttributeHeaderSize + kStunMessageIntegritySize);
    // With header 20, integrity 24 and fingerprint 8, size is 52 and extra_offset 8, so the length
    // becomes 52 - 8 - 20 = 24, the value the sender hashed.
    size_t new_adjusted_len = size - extra_offset - kStunHeaderSize;
    SetBE16(&temp[2], static_cast<uint16_t>(new_adjusted_len));
  }
  char hmac[kStunMessageIntegritySize];
  size_t ret =
      rtc::ComputeHmac(rtc::DIGEST_SHA_1, password.data(), password.size(),
                       temp.data(), mi_pos, hmac, sizeof(hmac));
  if (ret != sizeof(hmac))
    return false;
  return memcmp(data + current_pos + kStunAttributeHeaderSize, hmac,
                sizeof(hmac)) == 0;
}

// Call this last: ValidateFingerprint looks for the attribute only in the final 8 bytes, and the
// checksum covers everything before it.
bool StunMessage::AddFingerprint() {
  StunUInt32Attribute* fingerprint =
      new StunUInt32Attribute(STUN_ATTR_FINGERPRINT, 0);
  if (!AddAttribute(fingerprint)) {
    delete fingerprint;
    return false;
  }
  rtc::ByteBuffer buf;
  if (!Write(&buf))
    return false;
  // The attribute itself is left out, so its dummy value 0 does not matter; the header length,
  // which is covered, already counts it.
  size_t msg_len_for_crc32 =
      buf.Length() - kStunAttributeHeaderSize - fingerprint->length();
  uint32_t c = rtc::ComputeCrc32(buf.Data(), msg_len_for_crc32);
  fingerprint->SetValue(c ^ STUN_FINGERPRINT_XOR_VALUE);
  return true;
}

bool StunMessage::ValidateFingerprint(const char* data, size_t size) {
  const size_t fingerprint_attr_size = kStunAttributeHeaderSize + 4;
  // The smallest message that passes is 28 bytes: the header plus this 8-byte attribute. That
  // keeps the reads below inside the data.
  if (size % 4 != 0 || size < kStunHeaderSize + fingerprint_attr_size)
    return false;
  // Legacy messages, which lack the cookie, do not pass.
  if (memcmp(data + 4, kMagicCookieBytes, 4) != 0)
    return false;
  const char* fingerprint_attr_data = data + size - fingerprint_attr_size;
  if (GetBE16(fingerprint_attr_data) != STUN_ATTR_FINGERPRINT ||
      GetBE16(fingerprint_attr_data + 2) != 4)
    return false;
  uint32_t fingerprint = GetBE32(fingerprint_attr_data + 4);
  // Undoes the XOR applied in AddFingerprint and compares against the checksum of all bytes before
  // the attribute.
  return (fingerprint ^ STUN_FINGERPRINT_XOR_VALUE) ==
         rtc::ComputeCrc32(data, size - fingerprint_attr_size);
}

// Gives a blank message of the same kind, so that code parsing a reply gets the matching attribute
// table. The caller owns it.
StunMessage* StunMessage::CreateEmpty() const {
  return new StunMessage();
}

// This table decides what Read parses and what it skips, what AddAttribute accepts and which
// getter may return it, so a new attribute needs an entry here before it can be used.
StunAttributeValueType StunMessage::AttributeValueType(int type) const {
  switch (type) {
    case STUN_ATTR_MAPPED_ADDRESS:
    case STUN_ATTR_ALTERNATE_SERVER:
      return STUN_VALUE_ADDRESS;
    case STUN_ATTR_XOR_MAPPED_ADDRESS:
      return STUN_VALUE_XOR_ADDRESS;
    case STUN_ATTR_USERNAME:
    case STUN_ATTR_MESSAGE_INTEGRITY:
    case STUN_ATTR_REALM:
    case STUN_ATTR_NONCE:
    case STUN_ATTR_SOFTWARE:
    case STUN_ATTR_ORIGIN:
      return STUN_VALUE_BYTE_STRING;
    case STUN_ATTR_ERROR_CODE:
      return STUN_VALUE_ERROR_CODE;
    case STUN_ATTR_UNKNOWN_ATTRIBUTES:
      return STUN_VALUE_UINT16_LIST;
    case STUN_ATTR_FINGERPRINT:
    case STUN_ATTR_RETRANSMIT_COUNT:
      return STUN_VALUE_UINT32;
    default:
      return STUN_VALUE_UNKNOWN;
  }
}

StunMessage* IceStunMessage::CreateEmpty() const {
  return new IceStunMessage();
}

// The ICE types are looked up first and everything else goes to the base table, so an ICE message
// still understands the common attributes.
StunAttributeValueType IceStunMessage::AttributeValueType(int type) const {
  switch (type) {
    case STUN_ATTR_PRIORITY:
      return STUN_VALUE_UINT32;
    case STUN_ATTR_USE_CANDIDATE:
      // In ICE this is a flag whose presence is the message; a byte string can carry it with
      // length 0.
      return STUN_VALUE_BYTE_STRING;
    case STUN_ATTR_ICE_CONTROLLED:
    case STUN_ATTR_ICE_CONTROLLING:
      // Both role attributes carry a 64-bit tie-breaker.
      return STUN_VALUE_UINT64;
    default:
      return StunMessage::AttributeValueType(type);
  }
}

}  // namespace cricket
