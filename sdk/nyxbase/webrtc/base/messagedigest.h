#pragma once

#include <stddef.h>

#include <string>

namespace rtc {

// Digest algorithm names. They are compared exactly (case-sensitive).
extern const char DIGEST_MD5[];      // "md5"
extern const char DIGEST_SHA_1[];    // "sha-1"
extern const char DIGEST_SHA_224[];  // "sha-224"
extern const char DIGEST_SHA_256[];  // "sha-256"
extern const char DIGEST_SHA_384[];  // "sha-384"
extern const char DIGEST_SHA_512[];  // "sha-512"

// A hash function that is fed in pieces.
class MessageDigest {
 public:
  enum { kMaxSize = 64 };  // The largest digest, SHA-512.

  virtual ~MessageDigest() {}
  // The digest size in bytes; 0 when the object has no hash.
  virtual size_t Size() const = 0;
  virtual void Update(const void* buf, size_t len) = 0;
  // Writes the digest of everything fed since the last Finish and starts
  // over. Returns the bytes written, 0 when |len| is shorter than Size().
  virtual size_t Finish(void* buf, size_t len) = 0;
};

class MessageDigestFactory {
 public:
  // A new digest object (the caller deletes it). For an unknown name it
  // has no hash: Size() is 0 and it digests nothing.
  static MessageDigest* Create(const std::string& alg);
};

// True for the SHA family names (sha-1 … sha-512); md5 is not one of them.
bool IsFips180DigestAlgorithm(const std::string& alg);

// The digest size of |alg| in bytes; false for an unknown name.
bool GetDigestSize(const std::string& alg, size_t* size);

// Lowercase hexadecimal digest of |input|.
std::string ComputeDigest(MessageDigest* digest, const std::string& input);
// The digest of |input| in |output|: the bytes written, 0 for an unknown
// name or an |output| shorter than the digest.
size_t ComputeDigest(const std::string& alg,
                     const void* input,
                     size_t in_len,
                     void* output,
                     size_t out_len);
// Lowercase hexadecimal digest; false (empty text) for an unknown name.
bool ComputeDigest(const std::string& alg,
                   const std::string& input,
                   std::string* output);
std::string ComputeDigest(const std::string& alg, const std::string& input);

// Lowercase hexadecimal MD5 of the bytes of |input|.
std::string MD5(const std::string& input);

// HMAC (RFC 2104) with a 64-byte block. Only digests of at most 32 bytes fit
// that block, so sha-384 and sha-512 give no HMAC (0 bytes). Returns the
// bytes written to |output|; 0 when |out_len| is shorter than the digest.
// |digest| is left ready for another use.
size_t ComputeHmac(MessageDigest* digest,
                   const void* key,
                   size_t key_len,
                   const void* input,
                   size_t in_len,
                   void* output,
                   size_t out_len);
size_t ComputeHmac(const std::string& alg,
                   const void* key,
                   size_t key_len,
                   const void* input,
                   size_t in_len,
                   void* output,
                   size_t out_len);
// Lowercase hexadecimal HMAC. False (and an empty text) when no HMAC can be
// made: an unknown name, or a digest longer than 32 bytes.
bool ComputeHmac(const std::string& alg,
                 const std::string& key,
                 const std::string& input,
                 std::string* output);
std::string ComputeHmac(const std::string& alg,
                        const std::string& key,
                        const std::string& input);

}  // namespace rtc
