#include "webrtc/modules/desktop_capture/differ_block.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/desktop_capture/differ_block_sse2.h"

namespace webrtc {
namespace {

constexpr int kRowBytes = kBlockSize * kBytesPerPixel;

typedef bool (*BlockDiffersFunc)(const uint8_t*, const uint8_t*, int);

struct Form {
  const char* name;
  BlockDiffersFunc func;
};

// Every form, the one chosen at run time included, must answer alike.
const Form kForms[] = {
    {"plain", &BlockDiffersPlain},
    {"sse2", &BlockDiffersSse2},
    {"chosen", &BlockDiffers},
};

// Two frames of one block each, |stride| bytes per row, filled with the same
// pattern.
struct BlockPair {
  explicit BlockPair(int stride)
      : stride(stride), a(stride * kBlockSize), b(stride * kBlockSize) {
    for (size_t i = 0; i < a.size(); ++i)
      a[i] = b[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  uint8_t& At(std::vector<uint8_t>& image, int row, int byte) {
    return image[row * stride + byte];
  }
  int stride;
  std::vector<uint8_t> a;
  std::vector<uint8_t> b;
};

TEST(DifferBlockTest, AnswersTheTableOfBlockPairsInEveryForm) {
  struct Case {
    const char* what;
    int stride;
    int row;   // -1: no change
    int byte;  // within the frame row
    bool differs;
  };
  const Case kCases[] = {
      {"identical blocks", kRowBytes, -1, 0, false},
      {"fourth byte of the last pixel of the last row", kRowBytes,
       kBlockSize - 1, kRowBytes - 1, true},
      {"first byte of the first row", kRowBytes, 0, 0, true},
      {"middle of a middle row", kRowBytes, 17, 61, true},
      {"a byte beyond the block in a wide stride", 200, 5, kRowBytes, false},
      {"the last byte of the gap of the last row", 200, kBlockSize - 1, 199,
       false},
      {"inside the block with a wide stride", 200, 31, 127, true},
  };
  for (const Form& form : kForms) {
    for (const Case& c : kCases) {
      BlockPair pair(c.stride);
      if (c.row >= 0)
        pair.At(pair.b, c.row, c.byte) ^= 0x01;
      EXPECT_EQ(c.differs, form.func(pair.a.data(), pair.b.data(), c.stride))
          << form.name << ": " << c.what;
      // Swapping the frames gives the same answer.
      EXPECT_EQ(c.differs, form.func(pair.b.data(), pair.a.data(), c.stride))
          << form.name << " swapped: " << c.what;
    }
  }
}

TEST(DifferBlockTest, LargeDifferencesDoNotCancelOut) {
  // Every byte differs by 255: the row sums reach their largest values, which
  // must saturate, never wrap to zero.
  for (const Form& form : kForms) {
    std::vector<uint8_t> a(kRowBytes * kBlockSize, 0);
    std::vector<uint8_t> b(kRowBytes * kBlockSize, 255);
    EXPECT_TRUE(form.func(a.data(), b.data(), kRowBytes)) << form.name;
  }
}

// A first row that differs is the answer: the rows below it sit in a page
// that faults when read.
TEST(DifferBlockTest, StopsAtAFirstRowThatDiffers) {
  const long page = sysconf(_SC_PAGESIZE);
  for (const Form& form : kForms) {
    uint8_t* mem[2];
    for (uint8_t*& m : mem) {
      void* p = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      ASSERT_NE(MAP_FAILED, p);
      m = static_cast<uint8_t*>(p);
      ASSERT_EQ(0, mprotect(m + page, page, PROT_NONE));
    }
    uint8_t* row1 = mem[0] + page - kRowBytes;
    uint8_t* row2 = mem[1] + page - kRowBytes;
    memset(row1, 9, kRowBytes);
    memset(row2, 9, kRowBytes);
    row2[kRowBytes - 1] = 10;
    // The next row would start inside the protected page.
    EXPECT_TRUE(form.func(row1, row2, kRowBytes)) << form.name;
    for (uint8_t* m : mem)
      munmap(m, 2 * page);
  }
}

TEST(DifferBlockTest, FastFormAgreesWithThePlainFormOnRandomBlocks) {
  std::mt19937 random(20261218);
  const int kStride = 160;
  std::vector<uint8_t> a(kStride * kBlockSize);
  std::vector<uint8_t> b(kStride * kBlockSize);
  int differing = 0;
  for (int round = 0; round < 4000; ++round) {
    for (size_t i = 0; i < a.size(); ++i)
      a[i] = static_cast<uint8_t>(random());
    b = a;
    // None, one or a few changed bytes anywhere, gaps included.
    const int changes = round % 4;
    for (int k = 0; k < changes; ++k)
      b[random() % b.size()] += static_cast<uint8_t>(1 + random() % 255);
    const bool plain = BlockDiffersPlain(a.data(), b.data(), kStride);
    differing += plain;
    EXPECT_EQ(plain, BlockDiffersSse2(a.data(), b.data(), kStride)) << round;
    EXPECT_EQ(plain, BlockDiffers(a.data(), b.data(), kStride)) << round;
  }
  // Both answers occurred often enough to mean something.
  EXPECT_GT(differing, 1000);
  EXPECT_LT(differing, 3000);
}

}  // namespace
}  // namespace webrtc
