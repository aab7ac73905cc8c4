#pragma once

// The integration tests' child processes (the fake service, peers in
// processes of their own, small scripts): started with their standard
// output on a pipe and, if asked, their standard input on another; read a
// line at a time or to their end; waited for.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

extern char** environ;

namespace mxsdk {
namespace test_process {

struct Child {
  pid_t pid = -1;
  int out = -1;  // the child's standard output
  int in = -1;   // its standard input, or -1 when it was not asked for
};

// Starts argv[0] (a path) with |argv|, in this process's environment plus
// |extraEnv| ("NAME=value" entries).
inline Child Spawn(const std::vector<std::string>& argv, bool withStdin,
                   const std::vector<std::string>& extraEnv = {}) {
  int outPipe[2], inPipe[2];
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(inPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  if (withStdin)
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, inPipe[1]);
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    env.push_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (std::string& e : env)
    envp.push_back(&e[0]);
  envp.push_back(nullptr);
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(inPipe[0]);
  child.out = outPipe[0];
  child.in = inPipe[1];
  if (!withStdin) {
    close(child.in);
    child.in = -1;
  }
  return child;
}

// One line without its newline; what is left at the end of the output.
inline std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n')
    line.push_back(c);
  return line;
}

// Everything up to the end of the output (the child closed it or ended).
inline std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0)
    text.append(buffer, static_cast<size_t>(n));
  return text;
}

// The child's exit status, or -1 when it did not exit by itself.
inline int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file's whole text; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace test_process
}  // namespace mxsdk
