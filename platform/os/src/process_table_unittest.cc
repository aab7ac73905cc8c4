/*
 * Checks the real table against the test's own process, then swaps in a virtual one and puts the
 * first back. The installed table is shared by the whole process, so a test that replaces it has
 * to restore it before its fake goes out of scope.
 */
#include "nyx_os/process_table.h"

#include <limits.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "nyx_os/virtual_process_table.h"
#include "text.h"

namespace nyx_os {
namespace {

TEST(ProcessTableTest, RealTableKnowsThisProcess) {
  ProcessTable* table = CurrentProcessTable();
  EXPECT_EQ(static_cast<uint32_t>(getpid()), table->CurrentProcessId());

  char self[PATH_MAX];
  // readlink writes no terminator, so the returned length bounds the text.
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(length, 0);
  std::u16string path;
  ASSERT_TRUE(table->QueryImagePath(table->CurrentProcessId(), &path));
  EXPECT_EQ(Utf8ToUtf16(self, static_cast<size_t>(length)), path);
}

TEST(ProcessTableTest, RealTableRefusesUnknownProcesses) {
  ProcessTable* table = CurrentProcessTable();
  // Starts filled to show that a refusal also clears the path.
  std::u16string path = u"stale";
  EXPECT_FALSE(table->QueryImagePath(0, &path));
  EXPECT_EQ(u"", path);
  // Above the kernel's largest pid (4194304).
  EXPECT_FALSE(table->QueryImagePath(0x7FFFFFF0, &path));
}

TEST(ProcessTableTest, InstalledTableServesUntilRestored) {
  ProcessTable* real = CurrentProcessTable();
  VirtualProcessTable fake(77);
  fake.AddProcess(78, u"C:\\Apps\\notes.exe");

  ProcessTable* previous = SetProcessTable(&fake);
  EXPECT_EQ(real, previous);
  EXPECT_EQ(77u, CurrentProcessTable()->CurrentProcessId());
  std::u16string path;
  EXPECT_TRUE(CurrentProcessTable()->QueryImagePath(78, &path));
  EXPECT_EQ(u"C:\\Apps\\notes.exe", path);
  EXPECT_FALSE(CurrentProcessTable()->QueryImagePath(79, &path));

  // The swap returns the outgoing table, here the fake.
  EXPECT_EQ(&fake, SetProcessTable(previous));
  EXPECT_EQ(real, CurrentProcessTable());
}

}  // namespace
}  // namespace nyx_os
