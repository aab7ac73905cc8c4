#pragma once

// STUN messages (RFC 5389, with the 16-byte transaction id of RFC 3489 still
// read) and their attributes: building, parsing, MESSAGE-INTEGRITY and
// FINGERPRINT. The attribute classes live here with the message because an
// XOR address is encoded with its message's transaction id.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {
class ByteBuffer;
}

namespace cricket {

enum StunMessageType {
  STUN_BINDING_REQUEST = 0x0001,
  STUN_BINDING_INDICATION = 0x0011,
  STUN_BINDING_RESPONSE = 0x0101,
  STUN_BINDING_ERROR_RESPONSE = 0x0111,
};

enum StunAttributeType {
  STUN_ATTR_MAPPED_ADDRESS = 0x0001,
  STUN_ATTR_USERNAME = 0x0006,
  STUN_ATTR_MESSAGE_INTEGRITY = 0x0008,
  STUN_ATTR_ERROR_CODE = 0x0009,
  STUN_ATTR_UNKNOWN_ATTRIBUTES = 0x000A,
  STUN_ATTR_REALM = 0x0014,
  STUN_ATTR_NONCE = 0x0015,
  STUN_ATTR_XOR_MAPPED_ADDRESS = 0x0020,
  STUN_ATTR_SOFTWARE = 0x8022,
  STUN_ATTR_ALTERNATE_SERVER = 0x8023,
  STUN_ATTR_FINGERPRINT = 0x8028,
  STUN_ATTR_ORIGIN = 0x802F,
  STUN_ATTR_RETRANSMIT_COUNT = 0xFF00,
};

// The attributes of connectivity checks (IceStunMessage).
enum IceAttributeType {
  STUN_ATTR_PRIORITY = 0x0024,
  STUN_ATTR_USE_CANDIDATE = 0x0025,
  STUN_ATTR_ICE_CONTROLLED = 0x8029,
  STUN_ATTR_ICE_CONTROLLING = 0x802A,
};

enum StunAttributeValueType {
  STUN_VALUE_UNKNOWN = 0,
  STUN_VALUE_ADDRESS = 1,
  STUN_VALUE_XOR_ADDRESS = 2,
  STUN_VALUE_UINT32 = 3,
  STUN_VALUE_UINT64 = 4,
  STUN_VALUE_BYTE_STRING = 5,
  STUN_VALUE_ERROR_CODE = 6,
  STUN_VALUE_UINT16_LIST = 7,
};

enum StunAddressFamily {
  STUN_ADDRESS_UNDEF = 0,
  STUN_ADDRESS_IPV4 = 1,
  STUN_ADDRESS_IPV6 = 2,
};

enum StunErrorCode {
  STUN_ERROR_BAD_REQUEST = 400,
  STUN_ERROR_UNAUTHORIZED = 401,
  STUN_ERROR_UNKNOWN_ATTRIBUTE = 420,
  STUN_ERROR_STALE_CREDENTIALS = 430,
  STUN_ERROR_ROLE_CONFLICT = 487,
  STUN_ERROR_SERVER_ERROR = 500,
  STUN_ERROR_GLOBAL_FAILURE = 600,
};

extern const char STUN_ERROR_REASON_BAD_REQUEST[];   // "Bad Request"
extern const char STUN_ERROR_REASON_UNAUTHORIZED[];  // "Unauthorized"
extern const char STUN_ERROR_REASON_ROLE_CONFLICT[];  // "Role Conflict"
extern const char STUN_ERROR_REASON_SERVER_ERROR[];  // "Server Error"

const uint32_t STUN_MAGIC_COOKIE = 0x2112A442;
const uint32_t STUN_FINGERPRINT_XOR_VALUE = 0x5354554E;
const size_t kStunHeaderSize = 20;
const size_t kStunAttributeHeaderSize = 4;
const size_t kStunTransactionIdLength = 12;
const size_t kStunLegacyTransactionIdLength = 16;
const size_t kStunMessageIntegritySize = 20;

// The success and error response types of a request type; -1 for a type
// that is already a response or an indication.
int GetStunSuccessResponseType(int request_type);
int GetStunErrorResponseType(int request_type);
bool IsStunSuccessResponseType(int type);
bool IsStunErrorResponseType(int type);

// The long-term credential key of TURN: MD5 of "username:realm:password",
// as 16 raw bytes.
bool ComputeLongTermKey(const std::string& username,
                        const std::string& realm,
                        const std::string& password,
                        std::string* key);

class StunMessage;
class StunAddressAttribute;
class StunXorAddressAttribute;
class StunUInt32Attribute;
class StunUInt64Attribute;
class StunByteStringAttribute;
class StunErrorCodeAttribute;
class StunUInt16ListAttribute;

class StunAttribute {
 public:
  virtual ~StunAttribute() {}

  int type() const { return type_; }
  size_t length() const { return length_; }

  virtual StunAttributeValueType value_type() const = 0;
  // Only the XOR address needs its message.
  virtual void SetOwner(StunMessage* /*owner*/) {}
  // Reads the value of length() bytes (and its padding when present).
  virtual bool Read(rtc::ByteBuffer* buf) = 0;
  // Writes the value and zero padding; type and length are the message's.
  virtual bool Write(rtc::ByteBuffer* buf) const = 0;

  // The attribute of a value kind, as the parser makes it; null for an
  // unknown kind.
  static StunAttribute* Create(StunAttributeValueType value_type,
                               uint16_t type,
                               uint16_t length,
                               StunMessage* owner);
  static StunAddressAttribute* CreateAddress(uint16_t type);
  static StunXorAddressAttribute* CreateXorAddress(uint16_t type);
  static StunUInt32Attribute* CreateUInt32(uint16_t type);
  static StunUInt64Attribute* CreateUInt64(uint16_t type);
  static StunByteStringAttribute* CreateByteString(uint16_t type);
  static StunErrorCodeAttribute* CreateErrorCode();
  static StunUInt16ListAttribute* CreateUnknownAttributes();

 protected:
  StunAttribute(uint16_t type, uint16_t length)
      : type_(type), length_(length) {}
  void SetLength(uint16_t length) { length_ = length; }
  void WritePadding(rtc::ByteBuffer* buf) const;
  // Consumes the padding after a value when the message holds it.
  void ConsumePadding(rtc::ByteBuffer* buf) const;

 private:
  uint16_t type_;
  uint16_t length_;
};

class StunAddressAttribute : public StunAttribute {
 public:
  StunAddressAttribute(uint16_t type, const rtc::SocketAddress& addr);
  StunAddressAttribute(uint16_t type, uint16_t length);

  StunAttributeValueType value_type() const override {
    return STUN_VALUE_ADDRESS;
  }
  StunAddressFamily family() const;
  const rtc::SocketAddress& GetAddress() const { return address_; }
  const rtc::IPAddress& ipaddr() const { return address_.ipaddr(); }
  uint16_t port() const { return address_.port(); }
  void SetAddress(const rtc::SocketAddress& addr);
  void SetIP(const rtc::IPAddress& ip);
  void SetPort(uint16_t port) { address_.SetPort(port); }

  bool Read(rtc::ByteBuffer* buf) override;
  bool Write(rtc::ByteBuffer* buf) const override;

 protected:
  // Family and port; false (logged) for an unknown family.
  bool WriteHeader(rtc::ByteBuffer* buf,
                   const char* error_text,
                   uint16_t port) const;
  rtc::SocketAddress address_;
};

// The address XORed with the magic cookie (and, for IPv6, the transaction
// id of the owning message).
class StunXorAddressAttribute : public StunAddressAttribute {
 public:
  StunXorAddressAttribute(uint16_t type, const rtc::SocketAddress& addr);
  StunXorAddressAttribute(uint16_t type, uint16_t length, StunMessage* owner);

  StunAttributeValueType value_type() const override {
    return STUN_VALUE_XOR_ADDRESS;
  }
  void SetOwner(StunMessage* owner) override { owner_ = owner; }
  bool Read(rtc::ByteBuffer* buf) override;
  bool Write(rtc::ByteBuffer* buf) const override;

 private:
  // The XOR form of |ip|; the unspecified address when it cannot be made.
  rtc::IPAddress GetXoredIP(const rtc::IPAddress& ip) const;
  StunMessage* owner_;
};

class StunUInt32Attribute : public StunAttribute {
 public:
  StunUInt32Attribute(uint16_t type, uint32_t value);
  explicit StunUInt32Attribute(uint16_t type);
  StunAttributeValueType value_type() const override {
    return STUN_VALUE_UINT32;
  }
  uint32_t value() const { return bits_; }
  void SetValue(uint32_t bits) { bits_ = bits; }
  bool Read(rtc::ByteBuffer* buf) override;
  bool Write(rtc::ByteBuffer* buf) const override;

 private:
  uint32_t bits_;
};

class StunUInt64Attribute : public StunAttribute {
 public:
  StunUInt64Attribute(uint16_t type, uint64_t value);
  explicit StunUInt64Attribute(uint16_t type);
  StunAttributeValueType value_type() const override {
    return STUN_VALUE_UINT64;
  }
  uint64_t value() const { return bits_; }
  void SetValue(uint64_t bits) { bits_ = bits; }
  bool Read(rtc::ByteBuffer* buf) override;
  bool Write(rtc::ByteBuffer* buf) const override;

 private:
  uint64_t bits_;
};

class StunByteStringAttribute : public StunAttribute {
 public:
  explicit StunByteStringAttribute(uint16_t type);
  StunByteStringAttribute(uint16_t type, const std::string& str);
  StunByteStringAttribute(uint16_t type, const void* bytes, size_t length);
  StunByteStringAttribute(uint16_t type, uint16_t length);
  StunAttributeValueType value_type() const override {
    return STUN_VALUE_BYTE_STRING;
  }
  const char* bytes() const { return bytes_.data(); }
  std::string GetString() const { return bytes_; }
  void CopyBytes(const char* bytes);  // a zero-terminated text
  void CopyBytes(const void* bytes, size_t length);
  bool Read(rtc::ByteBuffer* buf) override;
  bool Write(rtc::ByteBuffer* buf) const override;

 private:
  std::string bytes_;
};

class StunErrorCodeAttribute : public StunAttribute {
 public:
  static const uint16_t MIN_SIZE = 4;
  StunErrorCodeAttribute(uint16_t type, int code, const std::string& reason);
  StunErrorCodeAttribute(uint16_t type, uint16_t length);
  StunAttributeValueType value_type() const override {
    return STUN_VALUE_ERROR_CODE;
  }
  // Class x 100 + number.
  int code() const { return class_ * 100 + number_; }
  void SetCode(int code);
  int eclass() const { return class_; }
  int number() const { return number_; }
  void SetClass(uint8_t eclass) { class_ = eclass; }
  void SetNumber(uint8_t number) { number_ = number; }
  const std::string& reason() const { return reason_; }
  void SetReason(const std::string& reason);
  bool Read(rtc::ByteBuffer* buf) override;
  bool Write(rtc::ByteBuffer* buf) const override;

 private:
  uint8_t class_;
  uint8_t number_;
  std::string reason_;
};

class StunUInt16ListAttribute : public StunAttribute {
 public:
  StunUInt16ListAttribute(uint16_t type, uint16_t length);
  StunAttributeValueType value_type() const override {
    return STUN_VALUE_UINT16_LIST;
  }
  size_t Size() const { return attr_types_.size(); }
  uint16_t GetType(size_t index) const { return attr_types_[index]; }
  void AddType(uint16_t value);
  bool Read(rtc::ByteBuffer* buf) override;
  bool Write(rtc::ByteBuffer* buf) const override;

 private:
  std::vector<uint16_t> attr_types_;
};

class StunMessage {
 public:
  StunMessage();
  virtual ~StunMessage();

  int type() const { return type_; }
  size_t length() const { return length_; }
  const std::string& transaction_id() const { return transaction_id_; }
  void SetType(int type) { type_ = static_cast<uint16_t>(type); }
  // Exactly 12 or 16 bytes; otherwise false and the old id stays.
  bool SetTransactionID(const std::string& id);
  // A 16-byte id: the message has no magic cookie.
  bool IsLegacy() const;

  // Takes |attr| over when its kind is the one this message class gives its
  // type; otherwise false and the caller keeps it.
  bool AddAttribute(StunAttribute* attr);

  // The first attribute of |type|, or null. MAPPED-ADDRESS falls back to
  // XOR-MAPPED-ADDRESS.
  const StunAddressAttribute* GetAddress(int type) const;
  const StunUInt32Attribute* GetUInt32(int type) const;
  const StunUInt64Attribute* GetUInt64(int type) const;
  const StunByteStringAttribute* GetByteString(int type) const;
  const StunErrorCodeAttribute* GetErrorCode() const;
  const StunUInt16ListAttribute* GetUnknownAttributes() const;

  // Replaces type, id and attributes with what |buf| holds; false for a
  // malformed message (the message is then not to be used).
  bool Read(rtc::ByteBuffer* buf);
  bool Write(rtc::ByteBuffer* buf) const;

  // Appends MESSAGE-INTEGRITY keyed with |password| (or raw |key| bytes).
  bool AddMessageIntegrity(const std::string& password);
  bool AddMessageIntegrity(const char* key, size_t keylen);
  // Appends FINGERPRINT; callers add it last.
  bool AddFingerprint();

  // Checks on raw bytes; false on any malformation.
  static bool ValidateMessageIntegrity(const char* data,
                                       size_t size,
                                       const std::string& password);
  static bool ValidateFingerprint(const char* data, size_t size);

  // A new empty message of the same class.
  virtual StunMessage* CreateEmpty() const;
  // The value kind of attribute |type| in this message class.
  virtual StunAttributeValueType AttributeValueType(int type) const;

 private:
  const StunAttribute* GetAttribute(int type) const;
  void ClearAttributes();

  uint16_t type_;
  uint16_t length_;
  std::string transaction_id_;
  std::vector<StunAttribute*> attrs_;

  RTC_DISALLOW_COPY_AND_ASSIGN(StunMessage);
};

// The message class of connectivity checks: the base attributes plus
// PRIORITY, USE-CANDIDATE, ICE-CONTROLLED and ICE-CONTROLLING.
class IceStunMessage : public StunMessage {
 public:
  IceStunMessage() {}
  StunMessage* CreateEmpty() const override;
  StunAttributeValueType AttributeValueType(int type) const override;
};

}  // namespace cricket
