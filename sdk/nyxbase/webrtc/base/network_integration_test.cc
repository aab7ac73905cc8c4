// The network manager over real adapters: interfaces made in a network
// namespace of the test's own, enumerated from inside it.

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/network.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

bool RunCommand(const std::string& command) {
  return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A network namespace for the lifetime of the object.
class ScopedNetns {
 public:
  ScopedNetns() : name_("nyxtest-" + std::to_string(getpid())) {
    created_ = RunCommand("ip netns add " + name_);
  }
  ~ScopedNetns() {
    if (created_)
      RunCommand("ip netns del " + name_);
  }
  bool created() const { return created_; }
  const std::string& name() const { return name_; }
  // Runs an ip command inside the namespace.
  bool Ip(const std::string& args) const {
    return RunCommand("ip -n " + name_ + " " + args);
  }

 private:
  std::string name_;
  bool created_;
};

// One network as the child reports it: a line of fields.
struct Reported {
  std::string name, description, prefix, type;
  int prefix_length = 0;
  int preference = 0;
  std::vector<std::string> ips;
};

// In a child process: enters the namespace (with a sysfs of its own, as
// `ip netns exec` does, so that link types are the namespace's), runs the
// manager's first update and writes its networks to |fd|.
[[noreturn]] void EnumerateInNamespace(const std::string& netns, int fd) {
  const int ns = open(("/var/run/netns/" + netns).c_str(), O_RDONLY);
  if (ns < 0 || setns(ns, CLONE_NEWNET) != 0)
    _exit(2);
  close(ns);
  if (unshare(CLONE_NEWNS) == 0 &&
      mount(nullptr, "/", nullptr, MS_SLAVE | MS_REC, nullptr) == 0) {
    umount2("/sys", MNT_DETACH);
    mount(netns.c_str(), "/sys", "sysfs", 0, nullptr);
  }

  std::ostringstream out;
  {
    NullSocketServer ss;
    Thread thread(&ss);
    ThreadManager::Instance()->SetCurrentThread(&thread);
    BasicNetworkManager manager;
    manager.StartUpdating();
    thread.ProcessMessages(0);
    NetworkManager::NetworkList networks;
    manager.GetNetworks(&networks);
    for (const Network* n : networks) {
      out << n->name() << "|" << n->description() << "|"
          << n->prefix().ToString() << "|" << n->prefix_length() << "|"
          << AdapterTypeToString(n->type()) << "|" << n->preference() << "|";
      for (const InterfaceAddress& ip : n->GetIPs())
        out << ip.ToString() << ",";
      out << "\n";
    }
    manager.StopUpdating();
    ThreadManager::Instance()->SetCurrentThread(nullptr);
  }
  const std::string text = out.str();
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0)
      _exit(3);
    written += static_cast<size_t>(n);
  }
  _exit(0);
}

std::vector<Reported> Parse(const std::string& text) {
  std::vector<Reported> networks;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '|'))
      fields.push_back(field);
    fields.resize(7);
    Reported r;
    r.name = fields[0];
    r.description = fields[1];
    r.prefix = fields[2];
    r.prefix_length = atoi(fields[3].c_str());
    r.type = fields[4];
    r.preference = atoi(fields[5].c_str());
    std::istringstream ips(fields[6]);
    std::string ip;
    while (std::getline(ips, ip, ','))
      r.ips.push_back(ip);
    networks.push_back(r);
  }
  return networks;
}

TEST(NetworkNamespaceTest, EnumeratesTheNamespaceInterfaces) {
  if (geteuid() != 0)
    GTEST_SKIP() << "network namespaces need root";
  NYX_REQUIRE_TOOL(RunCommand("ip netns list"), "iproute2's ip netns");
  ScopedNetns netns;
  if (!netns.created())
    GTEST_SKIP() << "cannot create a network namespace";

  // Dummy links where the kernel has them; else a veth pair, whose two ends
  // in the same namespace are just as local.
  if (netns.Ip("link add d0 type dummy")) {
    ASSERT_TRUE(netns.Ip("link add d1 type dummy"));
  } else {
    ASSERT_TRUE(netns.Ip("link add d0 type veth peer name d1"));
  }
  ASSERT_TRUE(netns.Ip("addr add 198.51.100.7/24 dev d0"));
  ASSERT_TRUE(netns.Ip("addr add 198.51.100.9/24 dev d0"));
  ASSERT_TRUE(netns.Ip("addr add 203.0.113.5/25 dev d1"));
  ASSERT_TRUE(netns.Ip("addr add 2001:db8:1::5/64 dev d1 nodad"));
  for (const char* link : {"lo", "d0", "d1"})
    ASSERT_TRUE(netns.Ip(std::string("link set ") + link + " up"));

  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    EnumerateInNamespace(netns.name(), pipe_fds[1]);
  }
  close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof(buffer))) > 0)
    text.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));

  std::map<std::string, Reported> by_prefix;
  std::vector<Reported> networks = Parse(text);
  for (const Reported& r : networks)
    by_prefix[r.prefix + "/" + std::to_string(r.prefix_length)] = r;
  SCOPED_TRACE(text);
  // Only the two links' networks: the loopback is ignored, link-local
  // IPv6 addresses are not taken.
  ASSERT_EQ(3u, networks.size());

  const Reported& d0 = by_prefix["198.51.100.0/24"];
  EXPECT_EQ("d0", d0.description);
  EXPECT_EQ((std::vector<std::string>{"198.51.100.7", "198.51.100.9"}), d0.ips);
  EXPECT_EQ("Unknown", d0.type);
  const Reported& d1 = by_prefix["203.0.113.0/25"];
  EXPECT_EQ("d1", d1.description);
  EXPECT_EQ(std::vector<std::string>{"203.0.113.5"}, d1.ips);
  const Reported& d1v6 = by_prefix["2001:db8:1::/64"];
  EXPECT_EQ("d1", d1v6.description);
  EXPECT_EQ(std::vector<std::string>{"2001:db8:1::5"}, d1v6.ips);
  // One adapter, one name, whatever the family.
  EXPECT_EQ(d1.name, d1v6.name);
  EXPECT_NE(d0.name, d1.name);

  // Best first: the global IPv6 network, then preferences counting down.
  EXPECT_EQ("2001:db8:1::", networks[0].prefix);
  for (size_t i = 0; i < networks.size(); ++i)
    EXPECT_EQ(127 - static_cast<int>(i), networks[i].preference);
}

}  // namespace
}  // namespace rtc
