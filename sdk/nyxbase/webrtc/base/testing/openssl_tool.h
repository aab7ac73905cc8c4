#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rtc {

// A scratch folder that is removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    char path[] = "/tmp/nyx-ssl-XXXXXX";
    if (mkdtemp(path))
      path_ = path;
  }
  ~TempFolder() {
    for (const std::string& file : files_)
      unlink(file.c_str());
    if (!path_.empty())
      rmdir(path_.c_str());
  }
  bool ok() const { return !path_.empty(); }

  // Writes |content| to |name| inside the folder; returns the full path.
  std::string Write(const std::string& name, const std::string& content) {
    const std::string file = Path(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    return file;
  }
  // A path inside the folder, removed with it.
  std::string Path(const std::string& name) {
    const std::string file = path_ + "/" + name;
    files_.push_back(file);
    return file;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// The openssl tool as an outside peer: started with its arguments, its
// standard input held open (s_server ends at its end), its output collected
// in a file. Stopped, at the latest, when the object goes.
class OpenSSLToolProcess {
 public:
  OpenSSLToolProcess() {}
  ~OpenSSLToolProcess() { Stop(); }

  bool Start(const std::vector<std::string>& args,
             const std::string& output_file) {
    output_file_ = output_file;
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
      return false;
    pid_ = fork();
    if (pid_ < 0) {
      close(input[0]);
      close(input[1]);
      return false;
    }
    if (pid_ == 0) {
      const int out = open(output_file.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      dup2(input[0], 0);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>("openssl"));
      for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execvp("openssl", argv.data());
      _exit(127);
    }
    close(input[0]);
    stdin_ = input[1];
    return true;
  }

  std::string Output() const {
    std::ifstream in(output_file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Waits up to |timeout_ms| for |needle| in the output; false when it did
  // not come or the tool ended first.
  bool WaitForOutput(const std::string& needle, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 5) {
      if (Output().find(needle) != std::string::npos)
        return true;
      if (!Running())
        return Output().find(needle) != std::string::npos;
      const struct timespec step = {0, 5 * 1000 * 1000};
      nanosleep(&step, nullptr);
    }
    return false;
  }

  // The port of "ACCEPT 127.0.0.1:PORT", which s_server prints once it
  // listens: started on port 0, it picks a free one itself, and no other
  // test can be handed the same. 0 when it did not come in |timeout_ms|.
  int WaitForAcceptedPort(int timeout_ms) {
    const std::string marker = "ACCEPT 127.0.0.1:";
    if (!WaitForOutput(marker, timeout_ms))
      return 0;
    // The number may still be on its way to the file.
    for (int waited = 0; waited <= timeout_ms; waited += 5) {
      const std::string output = Output();
      const size_t begin = output.find(marker) + marker.size();
      const size_t end = output.find('\n', begin);
      if (end != std::string::npos) {
        const int port = atoi(output.substr(begin, end - begin).c_str());
        return port > 0 && port <= 0xFFFF ? port : 0;
      }
      const struct timespec step = {0, 5 * 1000 * 1000};
      nanosleep(&step, nullptr);
    }
    return 0;
  }

  bool Running() {
    if (pid_ <= 0)
      return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  void Stop() {
    if (stdin_ >= 0) {
      close(stdin_);
      stdin_ = -1;
    }
    if (pid_ <= 0)
      return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200 && Running(); ++i) {
      const struct timespec step = {0, 5 * 1000 * 1000};
      nanosleep(&step, nullptr);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::string output_file_;
};

// Runs the openssl tool to its end (at most 10 s); its output goes to
// |log_name| in |folder|.
inline bool RunOpenSSLTool(TempFolder* folder,
                           const std::string& log_name,
                           const std::vector<std::string>& args) {
  OpenSSLToolProcess tool;
  if (!tool.Start(args, folder->Path(log_name)))
    return false;
  for (int waited = 0; tool.Running(); waited += 5) {
    if (waited > 10000)
      return false;
    const struct timespec step = {0, 5 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
  return true;
}

inline bool NonEmptyFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in && in.tellg() > 0;
}

// A test CA and a server certificate it signed for "localhost" (P-256 keys,
// valid for two days), made by the openssl tool in |folder|.
struct LocalhostCertificates {
  std::string ca_pem;
  std::string server_key;
  std::string server_cert;
};

inline bool MakeLocalhostCertificates(TempFolder* folder,
                                      LocalhostCertificates* out) {
  out->ca_pem = folder->Path("ca.pem");
  out->server_key = folder->Path("server.key");
  out->server_cert = folder->Path("server.pem");
  const std::string ca_key = folder->Path("ca.key");
  const std::string csr = folder->Path("server.csr");
  const std::string ext = folder->Write("server.ext",
                                        "subjectAltName=DNS:localhost\n"
                                        "basicConstraints=CA:FALSE\n"
                                        "extendedKeyUsage=serverAuth\n");
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt",
                                       "ec_paramgen_curve:P-256", "-nodes"};
  std::vector<std::string> make_ca = {"req", "-x509"};
  make_ca.insert(make_ca.end(), ec.begin(), ec.end());
  make_ca.insert(
      make_ca.end(),
      {"-keyout", ca_key, "-out", out->ca_pem, "-days", "2", "-subj",
       "/CN=Nyx Test Root CA", "-addext", "basicConstraints=critical,CA:TRUE",
       "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  std::vector<std::string> make_csr = {"req"};
  make_csr.insert(make_csr.end(), ec.begin(), ec.end());
  make_csr.insert(make_csr.end(), {"-keyout", out->server_key, "-out", csr,
                                   "-subj", "/CN=localhost"});
  const std::vector<std::string> sign = {
      "x509",        "-req",           "-in",      csr,
      "-CA",         out->ca_pem,      "-CAkey",   ca_key,
      "-out",        out->server_cert, "-days",    "2",
      "-set_serial", "4242",           "-extfile", ext};
  return RunOpenSSLTool(folder, "ca.log", make_ca) &&
         RunOpenSSLTool(folder, "csr.log", make_csr) &&
         RunOpenSSLTool(folder, "sign.log", sign) &&
         NonEmptyFile(out->ca_pem) && NonEmptyFile(out->server_cert);
}

}  // namespace rtc
