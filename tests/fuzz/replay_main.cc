// Drives one fuzz target without libFuzzer: replays every seed of its seed
// folder, then runs a bounded, seeded mutation loop over the seeds. A crash,
// a failed check or a sanitizer report fails the test; the iteration count is
// fixed so a run is repeatable (NYX_FUZZ_ITERATIONS changes it, NYX_FUZZ_SEED
// the random seed). A time cap keeps a slow target from overrunning; when it
// ends the loop early the run says so.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(NYX_THREAD_WATCH)
#include "tests/threads/thread_watch.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc,
                                                           char*** argv);

namespace {

using Bytes = std::vector<uint8_t>;

bool ReadSeeds(const std::string& dir, std::vector<std::string>* names,
               std::vector<Bytes>* seeds) {
  DIR* d = opendir(dir.c_str());
  if (!d)
    return false;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.')
      continue;
    names->push_back(dir + "/" + e->d_name);
  }
  closedir(d);
  std::sort(names->begin(), names->end());
  for (const std::string& name : *names) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    std::ifstream in(name, std::ios::binary);
    seeds->emplace_back(std::istreambuf_iterator<char>(in),
                        std::istreambuf_iterator<char>());
  }
  return true;
}

// Runs the target on a heap copy of exactly the input's size, so that a read
// past the end is a read past the allocation.
void RunOne(const Bytes& input) {
  uint8_t* copy = static_cast<uint8_t*>(malloc(input.empty() ? 1 : input.size()));
  if (!input.empty())
    memcpy(copy, input.data(), input.size());
  LLVMFuzzerTestOneInput(copy, input.size());
  free(copy);
}

const uint8_t kInteresting[] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0xfe, 0x10, 0x40};

void Mutate(std::mt19937& rng, const std::vector<Bytes>& seeds, Bytes* b) {
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  int steps = 1 + pick(4);
  for (int i = 0; i < steps; ++i) {
    switch (pick(9)) {
      case 0:  // flip a bit
        if (!b->empty())
          (*b)[pick(b->size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 1:  // random byte
        if (!b->empty())
          (*b)[pick(b->size())] = static_cast<uint8_t>(rng());
        break;
      case 2:  // interesting byte
        if (!b->empty())
          (*b)[pick(b->size())] = kInteresting[pick(sizeof(kInteresting))];
        break;
      case 3:  // insert bytes
        b->insert(b->begin() + pick(b->size() + 1), 1 + pick(8),
                  static_cast<uint8_t>(rng()));
        break;
      case 4:  // erase a range
        if (!b->empty()) {
          size_t at = pick(b->size());
          size_t n = 1 + pick(std::min<size_t>(16, b->size() - at));
          b->erase(b->begin() + at, b->begin() + at + n);
        }
        break;
      case 5:  // truncate
        b->resize(pick(b->size() + 1));
        break;
      case 6:  // duplicate a range
        if (!b->empty()) {
          size_t at = pick(b->size());
          size_t n = 1 + pick(std::min<size_t>(64, b->size() - at));
          Bytes part(b->begin() + at, b->begin() + at + n);
          b->insert(b->begin() + pick(b->size() + 1), part.begin(), part.end());
        }
        break;
      case 7: {  // splice with another seed
        const Bytes& other = seeds[pick(seeds.size())];
        if (!other.empty()) {
          size_t from = pick(other.size());
          size_t keep = pick(b->size() + 1);
          b->resize(keep);
          b->insert(b->end(), other.begin() + from, other.end());
        }
        break;
      }
      case 8:  // 16-bit big-endian extreme, lengths are often 16 bits
        if (b->size() >= 2) {
          size_t at = pick(b->size() - 1);
          uint16_t v = pick(2) ? 0xffff : static_cast<uint16_t>(rng());
          (*b)[at] = static_cast<uint8_t>(v >> 8);
          (*b)[at + 1] = static_cast<uint8_t>(v);
        }
        break;
    }
  }
  if (b->size() > 1 << 20)
    b->resize(1 << 20);
}

long EnvLong(const char* name, long fallback) {
  const char* v = getenv(name);
  return v && *v ? strtol(v, nullptr, 10) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s SEED_FOLDER [FILE...]\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize)
    LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::string> names;
  std::vector<Bytes> seeds;
  if (!ReadSeeds(argv[1], &names, &seeds) || seeds.empty()) {
    fprintf(stderr, "no seeds in %s\n", argv[1]);
    return 1;
  }
  // Extra files on the command line replay alone (a crash to reproduce).
  if (argc > 2) {
    for (int i = 2; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      RunOne(Bytes(std::istreambuf_iterator<char>(in),
                   std::istreambuf_iterator<char>()));
    }
    return 0;
  }
  for (const Bytes& seed : seeds)
    RunOne(seed);

  const long iterations = EnvLong("NYX_FUZZ_ITERATIONS", 20000);
  const long cap_ms = EnvLong("NYX_FUZZ_MAX_MS", 20000);
  std::mt19937 rng(static_cast<uint32_t>(EnvLong("NYX_FUZZ_SEED", 20261217)));
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < iterations; ++done) {
    Bytes input = seeds[rng() % seeds.size()];
    Mutate(rng, seeds, &input);
    RunOne(input);
    if ((done & 255) == 255 &&
        std::chrono::steady_clock::now() - start >
            std::chrono::milliseconds(cap_ms)) {
      ++done;
      break;
    }
  }
  printf("%zu seeds replayed, %ld of %ld mutations run%s\n", seeds.size(), done,
         iterations, done < iterations ? " (time cap reached)" : "");
#if defined(NYX_THREAD_WATCH)
  // The test's name, fuzz.<target>, from the program's, <target>_fuzzer_replay.
  std::string name = argv[0];
  name = name.substr(name.find_last_of('/') + 1);
  name = "fuzz." + name.substr(0, name.rfind("_fuzzer_replay"));
  nyx_thread_watch::Record(name);
  const std::string verdict = nyx_thread_watch::Verdict(name);
  if (!verdict.empty()) {
    fprintf(stderr, "%s\n", verdict.c_str());
    return 1;
  }
#endif
  return 0;
}
