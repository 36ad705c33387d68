/*
 * Checks host::BroadcastDeviceChange and host::BroadcastListener across process boundaries.
 * ListenerProcess forks a child that registers a listener, signals readiness on one pipe, and
 * copies each broadcast it receives into a second pipe before answering. The parent sends a
 * broadcast, checks the sender's combined result, and reads back what each child recorded. Each
 * listener owns a socket whose path SocketOf derives from its pid. The tests also check that
 * socket's permissions, its removal when a listener stops, and the sweep of sockets left behind by
 * dead processes.
 */
#include "host/win/broadcast.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/win/paths.h"
#include "support/temp_host.h"

namespace win {
namespace {

namespace fs = std::filesystem;
using host::BroadcastDeviceChange;
using host::BroadcastListener;

// How a forked listener answers: Agree returns false and Refuse returns true from the callback.
// Hang blocks in pause, so the sender gets no answer and must time out. Die exits in the middle of
// answering.
enum class Behaviour { Agree, Refuse, Hang, Die };

// What a listener in another process saw.
struct Seen {
  // The struct crosses the pipe as raw bytes written by the child and read by the parent, so it
  // must stay trivially copyable.
  std::uint64_t event;
  DEV_BROADCAST_DEVNODE header;
};

// A listening process, forked from the test: it reports each broadcast it gets through a pipe and
// answers as told. It ends when the test object goes.
class ListenerProcess {
 public:
  // The ready pipe makes the constructor return only after the child's listener exists, so a
  // broadcast sent right after construction cannot miss it.
  explicit ListenerProcess(Behaviour behaviour) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(seen_), 0);
    pid_ = fork();
    // The child never returns into the test body; it stays in the pause loop until the
    // destructor's SIGKILL.
    if (pid_ == 0) {
      close(ready[0]);
      // The write end is copied into a local so that the [=] lambda captures a plain int rather
      // than the object holding seen_.
      int seen = seen_[1];
      BroadcastListener listener([=](WPARAM event, const DEV_BROADCAST_DEVNODE& header) {
        Seen report{event, header};
        // The report is written before answering, so even the Hang and Die listeners leave exactly
        // one record per broadcast; exit code 3 marks a failed write.
        if (write(seen, &report, sizeof(report)) != sizeof(report)) _exit(3);
        switch (behaviour) {
          case Behaviour::Agree:
            return false;
          case Behaviour::Refuse:
            return true;
          case Behaviour::Hang:
            // With no signal handler installed, pause blocks until SIGKILL, so this answer never
            // arrives and the sender's timeout decides.
            pause();
            return false;
          case Behaviour::Die:
            // The process ends with its report written but no answer sent; the tests expect the
            // sender to count this as agreeing.
            _exit(0);
        }
        return false;
      });
      // The ready byte is written only after the listener is constructed, so the parent's read
      // returns only once the listener is registered.
      if (write(ready[1], "r", 1) != 1) _exit(2);
      for (;;) pause();
    }
    // The parent closes its copies of the write ends. If the child dies early, the reads then
    // return 0 instead of blocking for ever.
    close(ready[1]);
    char byte;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "listener did not start";
    close(ready[0]);
    close(seen_[1]);
  }
  ~ListenerProcess() {
    // SIGKILL also ends a Hang listener stuck in pause; waitpid reaps the child so no zombie
    // outlives the test.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(seen_[0]);
  }
  pid_t Pid() const { return pid_; }
  // The broadcast it got (the pipe holds it once the answer was sent or the time ran out).
  Seen Received() {
    // Blocks until one report arrives. A short read, for example from a child that died before
    // writing, fails the expectation and leaves the returned Seen zeroed.
    Seen report{};
    EXPECT_EQ(read(seen_[0], &report, sizeof(report)), static_cast<ssize_t>(sizeof(report)));
    return report;
  }

 private:
  pid_t pid_ = -1;
  int seen_[2] = {-1, -1};
};

// For example, pid 4242 gives SocketDir()/bcast-4242.sock, which is the path the tests inspect and
// plant.
fs::path SocketOf(pid_t pid) { return host::SocketDir() / ("bcast-" + std::to_string(pid) + ".sock"); }

using BroadcastTest = zelto::test::HostTest;

TEST_F(BroadcastTest, TheBroadcastReachesAListenerInAnotherProcess) {
  ListenerProcess listener(Behaviour::Agree);
  // One listener that agrees yields true. The header fields checked below are built by the sender,
  // with the devnode value passed through unchanged.
  EXPECT_TRUE(BroadcastDeviceChange(DBT_DEVICEQUERYREMOVE, 0x1234));
  Seen seen = listener.Received();
  EXPECT_EQ(seen.event, DBT_DEVICEQUERYREMOVE);
  EXPECT_EQ(seen.header.dbcd_size, sizeof(DEV_BROADCAST_DEVNODE));
  EXPECT_EQ(seen.header.dbcd_devicetype, DBT_DEVTYP_DEVNODE);
  EXPECT_EQ(seen.header.dbcd_reserved, 0u);
  EXPECT_EQ(seen.header.dbcd_devnode, 0x1234u);
  // The socket is for its owner only.
  EXPECT_EQ(fs::status(SocketOf(listener.Pid())).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Each case starts its listeners, broadcasts with a wait limit of 300 as the third argument, and
// compares the combined answer. The processes vector is destroyed at the end of each iteration, so
// every case starts without listeners.
TEST_F(BroadcastTest, AnyRefusalDeniesAQueryAndSilenceCountsAsAgreeing) {
  using B = Behaviour;
  struct Case {
    const char* what;
    std::vector<Behaviour> listeners;
    bool agreed;
  } cases[] = {
      {"nobody listens", {}, true},
      {"one agrees", {B::Agree}, true},
      {"one refuses", {B::Refuse}, false},
      {"one of several refuses", {B::Agree, B::Refuse, B::Agree}, false},
      {"one hangs", {B::Hang}, true},
      {"one dies while answering", {B::Die}, true},
      {"one hangs, one refuses", {B::Hang, B::Refuse}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<ListenerProcess>> processes;
    for (Behaviour b : c.listeners) processes.push_back(std::make_unique<ListenerProcess>(b));
    EXPECT_EQ(BroadcastDeviceChange(DBT_DEVICEQUERYREMOVE, 7, 300), c.agreed) << c.what;
    // Every listener, including Hang and Die, reported before answering, so each pipe holds
    // exactly one record here.
    for (auto& process : processes) EXPECT_EQ(process->Received().header.dbcd_devnode, 7u) << c.what;
  }
}

// A refusal counts only for a query: a remove-complete event still returns true, even though the
// listener's callback returned true.
TEST_F(BroadcastTest, OnlyAQueryCanBeRefused) {
  ListenerProcess listener(Behaviour::Refuse);
  EXPECT_TRUE(BroadcastDeviceChange(DBT_DEVICEREMOVECOMPLETE, 7));
  EXPECT_EQ(listener.Received().event, DBT_DEVICEREMOVECOMPLETE);
}

TEST_F(BroadcastTest, TheSendersOwnListenerIsLeftOut) {
  ListenerProcess other(Behaviour::Agree);  // forked before this process has a listener thread
  std::atomic<int> calls = 0;
  // This callback refuses. If the sender consulted its own listener, the query would be denied and
  // calls would become nonzero.
  BroadcastListener own([&](WPARAM, const DEV_BROADCAST_DEVNODE&) {
    ++calls;
    return true;
  });
  EXPECT_TRUE(BroadcastDeviceChange(DBT_DEVICEQUERYREMOVE, 7));
  // Waiting for the other process's report ensures the broadcast has finished reaching listeners
  // before calls is checked.
  other.Received();
  EXPECT_EQ(calls, 0);
}

TEST_F(BroadcastTest, TheSocketOfADeadProcessIsRemoved) {
  // A process that died without removing its socket.
  pid_t dead = fork();
  if (dead == 0) {
    // The child binds and listens on a socket at its own pid's path, then exits without unlinking
    // it, leaving a stale socket file behind.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, SocketOf(getpid()).c_str());
    _exit(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && listen(fd, 1) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(dead, &status, 0);
  // Status 0 means both bind and listen succeeded, so the stale socket really exists before the
  // broadcast.
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(fs::exists(SocketOf(dead)));
  // A refusing live listener makes the false result prove that the live socket was reached while
  // the dead one was skipped.
  ListenerProcess alive(Behaviour::Refuse);

  EXPECT_FALSE(BroadcastDeviceChange(DBT_DEVICEQUERYREMOVE, 7));
  // The broadcast itself deletes the dead process's socket but keeps the live one.
  EXPECT_FALSE(fs::exists(SocketOf(dead)));
  EXPECT_TRUE(fs::exists(SocketOf(alive.Pid())));
}

TEST_F(BroadcastTest, AListenerRemovesItsSocketWhenItStops) {
  fs::path path = SocketOf(getpid());
  {
    // A listener in the test process creates the socket for this pid; leaving the scope must
    // remove it.
    BroadcastListener listener([](WPARAM, const DEV_BROADCAST_DEVNODE&) { return false; });
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace win
