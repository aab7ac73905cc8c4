/*
 * Exercises the packet queue through two small string helpers, then directly from two threads. The
 * single-threaded tests cover order, refusal when full, truncated reads and recycled buffers. The
 * last test checks that packets arrive complete and in order under contention.
 */
#include "webrtc/base/bufferqueue.h"

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

// The written count is checked only on success, because a refused write does not set it.
bool Write(BufferQueue* queue, const std::string& packet) {
  size_t written = 0;
  bool ok = queue->WriteBack(packet.data(), packet.size(), &written);
  if (ok) {
    EXPECT_EQ(packet.size(), written);
  }
  return ok;
}

// Reads one packet through a buffer of |size| bytes; "<empty>" when there is
// none.
std::string Read(BufferQueue* queue, size_t size) {
  // The extra byte keeps the vector non-empty even for a read of size 0.
  std::vector<char> buffer(size + 1);
  size_t read = 12345;
  if (!queue->ReadFront(buffer.data(), size, &read))
    return "<empty>";
  EXPECT_LE(read, size);
  return std::string(buffer.data(), read);
}

TEST(BufferQueueTest, KeepsPacketsInOrderUpToItsCapacity) {
  BufferQueue queue(2, 16);
  EXPECT_EQ("<empty>", Read(&queue, 64));
  EXPECT_TRUE(Write(&queue, "first"));
  EXPECT_TRUE(Write(&queue, "second"));
  EXPECT_FALSE(Write(&queue, "third"));  // full: refused, nothing stored
  EXPECT_EQ(2u, queue.size());

  EXPECT_EQ("first", Read(&queue, 64));
  EXPECT_TRUE(Write(&queue, "third"));  // room again
  EXPECT_EQ("second", Read(&queue, 64));
  EXPECT_EQ("third", Read(&queue, 64));
  EXPECT_EQ("<empty>", Read(&queue, 64));
  EXPECT_EQ(0u, queue.size());
}

TEST(BufferQueueTest, ASmallReadTakesTheStartOfOnePacketAndDropsTheRest) {
  BufferQueue queue(4, 16);
  EXPECT_TRUE(Write(&queue, "abcdefgh"));
  EXPECT_TRUE(Write(&queue, "12"));
  EXPECT_EQ("abc", Read(&queue, 3));
  EXPECT_EQ("12", Read(&queue, 3));  // the next packet, not "def"
}

TEST(BufferQueueTest, ReusedPacketBuffersHoldOnlyTheNewPacket) {
  // Packets larger than the default size, then smaller ones, go through the
  // same recycled buffers.
  BufferQueue queue(2, 4);
  // Makes both buffers grow from 4 to 100 bytes, so leftover content would show in the short
  // packets that follow.
  const std::string big(100, 'B');
  EXPECT_TRUE(Write(&queue, big));
  EXPECT_TRUE(Write(&queue, big));
  EXPECT_EQ(big, Read(&queue, 200));
  EXPECT_EQ(big, Read(&queue, 200));
  EXPECT_TRUE(Write(&queue, "s"));
  EXPECT_TRUE(Write(&queue, ""));
  EXPECT_EQ("s", Read(&queue, 200));
  EXPECT_EQ("", Read(&queue, 200));  // an empty packet is still a packet
  EXPECT_EQ("<empty>", Read(&queue, 200));
}

TEST(BufferQueueTest, OneThreadWritesWhileAnotherReads) {
  // Room for only 3 packets, so a writer that gets ahead has to wait for the reader.
  BufferQueue queue(3, 8);
  const int kPackets = 2000;
  std::thread writer([&queue] {
    for (int i = 0; i < kPackets; ++i) {
      const std::string packet = std::to_string(i);
      // A refused write stores nothing, so the same packet can be retried without creating a
      // duplicate.
      while (!queue.WriteBack(packet.data(), packet.size(), nullptr))
        std::this_thread::yield();
    }
  });
  for (int i = 0; i < kPackets; ++i) {
    // The longest packet is "1999", so no read is cut short.
    char buffer[16];
    size_t read = 0;
    while (!queue.ReadFront(buffer, sizeof(buffer), &read))
      std::this_thread::yield();
    // Packet i must be the i-th read; a lost, repeated or reordered packet fails here.
    ASSERT_EQ(std::to_string(i), std::string(buffer, read));
  }
  writer.join();
  EXPECT_EQ(0u, queue.size());
}

}  // namespace
}  // namespace rtc
