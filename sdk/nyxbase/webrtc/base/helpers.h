#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace rtc {

// The process random generator behind every identifier and random string.
// The default one is cryptographic (OpenSSL's RAND_bytes).
class RandomGenerator {
 public:
  virtual ~RandomGenerator() {}
  // Seeds the generator; a cryptographic generator may ignore the seed.
  virtual bool Init(const void* seed, size_t len) = 0;
  // Fills |buf| with |len| random bytes; false when it could not.
  virtual bool Generate(void* buf, size_t len) = 0;
};

// Installs |generator| as the process generator (null restores the
// cryptographic one) and returns the one installed before. Lets tests drive
// the failure paths; the caller keeps ownership.
RandomGenerator* SetRandomGeneratorForTesting(RandomGenerator* generator);

// Seeds the process generator. The integer form passes the seed's 4 bytes.
bool InitRandom(int seed);
bool InitRandom(const char* seed, size_t len);

// A random text of |len| characters from the 64 characters A-Z, a-z, 0-9,
// '+' and '/'. The first form returns an empty text when the generator
// fails.
std::string CreateRandomString(size_t len);
bool CreateRandomString(size_t len, std::string* str);
// A random text of |len| characters from |table|: each character is
// table[byte % table_size] for one random byte. On failure |str| is left
// empty and false is returned.
bool CreateRandomString(size_t len,
                        const char* table,
                        int table_size,
                        std::string* str);

// Random identifiers. A generator that cannot deliver is a fatal error: an
// identifier that is not random must never be handed out as one.
uint32_t CreateRandomId();
uint64_t CreateRandomId64();
// Never 0.
uint32_t CreateRandomNonZeroId();

}  // namespace rtc
