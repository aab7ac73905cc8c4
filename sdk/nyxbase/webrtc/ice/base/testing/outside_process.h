#pragma once

// An outside program a test talks to (coturn, tinyproxy, microsocks,
// tshark): started with its arguments, its output collected in a file, and
// stopped (SIGTERM, then SIGKILL) at the latest when the object goes. The
// child also dies with the test process, so a crashed test leaves nothing
// behind. Header-only.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cricket {
namespace testing {

class OutsideProcess {
 public:
  OutsideProcess() {}
  ~OutsideProcess() { Stop(); }
  OutsideProcess(const OutsideProcess&) = delete;
  OutsideProcess& operator=(const OutsideProcess&) = delete;

  bool Start(const std::vector<std::string>& argv,
             const std::string& output_file) {
    Stop();
    output_file_ = output_file;
    pid_ = fork();
    if (pid_ < 0)
      return false;
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int out = open(output_file.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> args;
      for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    return true;
  }

  std::string Output() const {
    std::ifstream in(output_file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  bool Running() {
    if (pid_ <= 0)
      return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exit_status_ = status;
      return false;
    }
    return true;
  }

  // Waits up to |timeout_ms| for the program to end by itself; its exit
  // code, or -1 when it did not end (it is then stopped).
  int Wait(int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 5) {
      if (!Running())
        return WIFEXITED(exit_status_) ? WEXITSTATUS(exit_status_) : -1;
      Sleep(5);
    }
    Stop();
    return -1;
  }

  void Stop() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 400 && Running(); ++i)
      Sleep(5);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  static void Sleep(int ms) {
    const struct timespec step = {ms / 1000, (ms % 1000) * 1000 * 1000};
    nanosleep(&step, nullptr);
  }

 private:
  pid_t pid_ = -1;
  int exit_status_ = 0;
  std::string output_file_;
};

}  // namespace testing
}  // namespace cricket
