#pragma once

#include <stddef.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace rtc {

// Where a CryptString keeps its characters. Implementations decide how the
// secret is held; callers only ever copy it into buffers of their own, which
// they wipe after use.
class CryptStringImpl {
 public:
  virtual ~CryptStringImpl() {}
  // The number of characters.
  virtual size_t GetLength() const = 0;
  // Writes the characters to |dest|, which has room for GetLength() + 1,
  // and a terminating zero when |nullterminate| is set.
  virtual void CopyTo(char* dest, bool nullterminate) const = 0;
  // The characters percent-encoded for a URL.
  virtual std::string UrlEncode() const = 0;
  // A new implementation of the same kind and content, owned by the caller.
  virtual CryptStringImpl* Copy() const = 0;
  // Replaces |dest| with the characters.
  virtual void CopyRawTo(std::vector<unsigned char>* dest) const = 0;
};

// No password.
class EmptyCryptStringImpl : public CryptStringImpl {
 public:
  ~EmptyCryptStringImpl() override {}
  size_t GetLength() const override;
  void CopyTo(char* dest, bool nullterminate) const override;
  std::string UrlEncode() const override;
  CryptStringImpl* Copy() const override;
  void CopyRawTo(std::vector<unsigned char>* dest) const override;
};

// A password held in process memory, wiped when the holder goes away. The
// characters can only be copied out into caller buffers; there is no
// accessor that hands out an ordinary string.
class MemoryCryptStringImpl : public CryptStringImpl {
 public:
  MemoryCryptStringImpl(const char* data, size_t len);
  ~MemoryCryptStringImpl() override;

  size_t GetLength() const override;
  void CopyTo(char* dest, bool nullterminate) const override;
  std::string UrlEncode() const override;
  CryptStringImpl* Copy() const override;
  void CopyRawTo(std::vector<unsigned char>* dest) const override;

 private:
  std::vector<char> data_;
};

// A password that is passed around without ever sitting in an ordinary
// string. Copies copy the implementation.
class CryptString {
 public:
  // The empty password.
  CryptString();
  // Holds a copy of |impl|.
  explicit CryptString(const CryptStringImpl& impl);
  CryptString(const CryptString& other);
  CryptString& operator=(const CryptString& other);
  ~CryptString();

  size_t GetLength() const { return impl_->GetLength(); }
  void CopyTo(char* dest, bool nullterminate) const {
    impl_->CopyTo(dest, nullterminate);
  }
  std::string UrlEncode() const { return impl_->UrlEncode(); }
  void CopyRawTo(std::vector<unsigned char>* dest) const {
    impl_->CopyRawTo(dest);
  }

  // Back to the empty password.
  void Clear();

 private:
  std::unique_ptr<const CryptStringImpl> impl_;
};

// Zeroes |len| bytes in a way the compiler may not drop; for buffers that
// held a secret.
void WipeSecret(void* data, size_t len);

// A log line never carries a password: streaming one writes "***".
std::ostream& operator<<(std::ostream& os, const CryptString& password);

}  // namespace rtc
