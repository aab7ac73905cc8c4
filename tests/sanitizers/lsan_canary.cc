// The leak checker with the suppressions of lsan.supp: a block of ours that
// a connection's slot functor leaks is reported, though it is made inside
// Qt's connect template; a connection that frees what it holds leaves no
// report. Cases by name: "functor_leak", "no_leak".

#include <QObject>
#include <QString>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A slot functor whose copies each own a counter they never free: the
// fault of ours. The original owns none, so that only the copy Qt's
// connect makes leaks.
struct LeakyCounter {
  LeakyCounter() = default;
  LeakyCounter(const LeakyCounter&) : count(new int(0)) {}
  void operator()(const QString&) const {
    if (count)
      ++*count;
  }
  int* count = nullptr;
};

// The same slot with its counter shared and freed with the last copy.
struct SharedCounter {
  void operator()(const QString&) const { ++*count; }
  std::shared_ptr<int> count = std::make_shared<int>(0);
};

template <class Slot>
void ConnectAndDestroy() {
  auto sender = std::make_unique<QObject>();
  QObject::connect(sender.get(), &QObject::objectNameChanged, Slot());
  sender->setObjectName(QStringLiteral("named"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "functor_leak") == 0) {
    ConnectAndDestroy<LeakyCounter>();
  } else if (argc == 2 && std::strcmp(argv[1], "no_leak") == 0) {
    ConnectAndDestroy<SharedCounter>();
  } else {
    std::fprintf(stderr, "usage: %s functor_leak|no_leak\n", argv[0]);
    return 2;
  }
  std::printf("done\n");
  return 0;
}
