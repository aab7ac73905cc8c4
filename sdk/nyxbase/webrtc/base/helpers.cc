#include "webrtc/base/helpers.h"

#include <limits.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"

namespace rtc {

namespace {

const char kBase64[64] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K',
                          'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V',
                          'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g',
                          'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r',
                          's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '0', '1', '2',
                          '3', '4', '5', '6', '7', '8', '9', '+', '/'};

bool FillFromOpenSsl(unsigned char* out, size_t len) {
  // RAND_bytes takes an int count.
  while (len > 0) {
    int chunk = len > INT_MAX ? INT_MAX : static_cast<int>(len);
    if (RAND_bytes(out, chunk) != 1)
      return false;
    out += chunk;
    len -= static_cast<size_t>(chunk);
  }
  return true;
}

// OpenSSL's generator seeds itself from the system and is thread-safe. Each
// call into it costs about as much as drawing a few hundred bytes, and
// negotiation and SDP draw many small identifiers (SSRCs, CNAMEs, ICE
// credentials, keys), so small draws are served from a per-thread block of
// its output. Bytes handed out are wiped from the block, and a forked child
// never reuses its parent's block: a fork handler moves the child to a new
// generation, which costs nothing per draw where asking for the process id
// would be a system call each time.
unsigned g_fork_generation = 1;

void OnForkInChild() {
  __atomic_add_fetch(&g_fork_generation, 1, __ATOMIC_RELAXED);
}

class SecureRandomGenerator : public RandomGenerator {
 public:
  SecureRandomGenerator() { pthread_atfork(nullptr, nullptr, &OnForkInChild); }
  bool Init(const void*, size_t) override { return true; }
  bool Generate(void* buf, size_t len) override {
    unsigned char* out = static_cast<unsigned char*>(buf);
    if (len > kBlockSize / 4)
      return FillFromOpenSsl(out, len);
    thread_local Block block;
    const unsigned generation =
        __atomic_load_n(&g_fork_generation, __ATOMIC_RELAXED);
    if (block.generation != generation) {
      block.pos = kBlockSize;
      block.generation = generation;
    }
    while (len > 0) {
      if (block.pos == kBlockSize) {
        if (!FillFromOpenSsl(block.bytes, kBlockSize))
          return false;
        block.pos = 0;
      }
      const size_t n = std::min(len, kBlockSize - block.pos);
      memcpy(out, block.bytes + block.pos, n);
      memset(block.bytes + block.pos, 0, n);
      block.pos += n;
      out += n;
      len -= n;
    }
    return true;
  }

 private:
  static const size_t kBlockSize = 1024;
  struct Block {
    ~Block() { memset(bytes, 0, sizeof(bytes)); }
    unsigned char bytes[kBlockSize];
    size_t pos = kBlockSize;
    unsigned generation = 0;
  };
};

RandomGenerator* g_test_generator = nullptr;

RandomGenerator& Rng() {
  RandomGenerator* test = __atomic_load_n(&g_test_generator, __ATOMIC_ACQUIRE);
  if (test)
    return *test;
  // Created on first use and kept for the life of the process, so that
  // identifiers can still be made while other statics are torn down.
  static RandomGenerator* secure = new SecureRandomGenerator();
  return *secure;
}

}  // namespace

RandomGenerator* SetRandomGeneratorForTesting(RandomGenerator* generator) {
  return __atomic_exchange_n(&g_test_generator, generator, __ATOMIC_ACQ_REL);
}

bool InitRandom(int seed) {
  return InitRandom(reinterpret_cast<const char*>(&seed), sizeof(seed));
}

bool InitRandom(const char* seed, size_t len) {
  if (!Rng().Init(seed, len)) {
    LOG(LS_ERROR) << "Failed to init random generator!";
    return false;
  }
  return true;
}

std::string CreateRandomString(size_t len) {
  std::string str;
  CreateRandomString(len, &str);
  return str;
}

bool CreateRandomString(size_t len, std::string* str) {
  return CreateRandomString(len, kBase64, sizeof(kBase64), str);
}

bool CreateRandomString(size_t len,
                        const char* table,
                        int table_size,
                        std::string* str) {
  str->clear();
  // Nothing to draw from: no byte could be mapped to a character.
  if (table_size <= 0)
    return false;
  // Identifiers are short: their bytes need no buffer of their own.
  uint8_t small[64];
  std::unique_ptr<uint8_t[]> large;
  uint8_t* bytes = small;
  if (len > sizeof(small)) {
    large.reset(new uint8_t[len]);
    bytes = large.get();
  }
  if (!Rng().Generate(bytes, len)) {
    LOG(LS_ERROR) << "Failed to generate random string!";
    return false;
  }
  str->reserve(len);
  for (size_t i = 0; i < len; ++i)
    str->push_back(table[bytes[i] % table_size]);
  return true;
}

uint32_t CreateRandomId() {
  uint32_t id;
  bool generated = Rng().Generate(&id, sizeof(id));
  if (!generated)
    LOG(LS_ERROR) << "Failed to generate random id!";
  // Transaction ids, SSRCs and the like must be unpredictable; going on with
  // a fixed value would hand out colliding, guessable identifiers.
  RTC_CHECK(generated);
  return id;
}

uint64_t CreateRandomId64() {
  uint64_t high = CreateRandomId();
  return (high << 32) | CreateRandomId();
}

uint32_t CreateRandomNonZeroId() {
  uint32_t id;
  do {
    id = CreateRandomId();
  } while (id == 0);
  return id;
}

}  // namespace rtc
