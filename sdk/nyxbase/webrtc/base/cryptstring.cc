/*
 * Holds a password behind an implementation object that each CryptString owns alone. Construction
 * and assignment go through the implementation's Copy, so no two holders share bytes. The
 * in-memory implementation wipes its characters in its destructor, so Clear, assignment and
 * destruction erase the old password by deleting its holder.
 */
#include "webrtc/base/cryptstring.h"

#include <string.h>

#include <utility>

namespace rtc {

void WipeSecret(void* data, size_t len) {
  // An empty vector may have a null data pointer, so there is nothing to wipe in that case.
  if (data && len)
    explicit_bzero(data, len);
}

size_t EmptyCryptStringImpl::GetLength() const {
  return 0;
}

void EmptyCryptStringImpl::CopyTo(char* dest, bool nullterminate) const {
  // Without the terminator nothing is written and the caller's buffer keeps its old content.
  if (nullterminate)
    *dest = '\0';
}

std::string EmptyCryptStringImpl::UrlEncode() const {
  return std::string();
}

CryptStringImpl* EmptyCryptStringImpl::Copy() const {
  return new EmptyCryptStringImpl();
}

void EmptyCryptStringImpl::CopyRawTo(std::vector<unsigned char>* dest) const {
  dest->clear();
}

MemoryCryptStringImpl::MemoryCryptStringImpl(const char* data, size_t len)
    : data_(data, data + len) {}

MemoryCryptStringImpl::~MemoryCryptStringImpl() {
  // Runs before data_ frees its storage. data_ never changes after construction, so its size
  // covers every character held.
  WipeSecret(data_.data(), data_.size());
}

size_t MemoryCryptStringImpl::GetLength() const {
  return data_.size();
}

void MemoryCryptStringImpl::CopyTo(char* dest, bool nullterminate) const {
  if (!data_.empty())
    memcpy(dest, data_.data(), data_.size());
  // The terminator goes after the full length, as the characters may include zeros: six characters
  // put it at dest[6].
  if (nullterminate)
    dest[data_.size()] = '\0';
}

std::string MemoryCryptStringImpl::UrlEncode() const {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : data_) {
    // A plain char may be signed; a negative value would index outside kHex below.
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
        (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_' ||
        u == '~') {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      // High four bits first: '/' is 0x2F and becomes %2F.
      encoded.push_back(kHex[u >> 4]);
      encoded.push_back(kHex[u & 0xF]);
    }
  }
  return encoded;
}

CryptStringImpl* MemoryCryptStringImpl::Copy() const {
  return new MemoryCryptStringImpl(data_.data(), data_.size());
}

void MemoryCryptStringImpl::CopyRawTo(std::vector<unsigned char>* dest) const {
  // Wipe what the destination held before its storage is reused or freed.
  WipeSecret(dest->data(), dest->size());
  dest->assign(data_.begin(), data_.end());
}

CryptString::CryptString() : impl_(new EmptyCryptStringImpl()) {}

CryptString::CryptString(const CryptStringImpl& impl) : impl_(impl.Copy()) {}

CryptString::CryptString(const CryptString& other)
    : impl_(other.impl_->Copy()) {}

CryptString& CryptString::operator=(const CryptString& other) {
  // Copy first: |other| may be this object.
  std::unique_ptr<const CryptStringImpl> copy(other.impl_->Copy());
  // The old implementation is deleted here, after the copy was taken from |other|.
  impl_ = std::move(copy);
  return *this;
}

CryptString::~CryptString() = default;

void CryptString::Clear() {
  impl_.reset(new EmptyCryptStringImpl());
}

std::ostream& operator<<(std::ostream& os, const CryptString& /*password*/) {
  return os << "***";
}

}  // namespace rtc
