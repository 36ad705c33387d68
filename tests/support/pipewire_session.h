#pragma once
// A private PipeWire session for one test: its own runtime folder, a private session bus
// (dbus-daemon), the PipeWire server and the WirePlumber session manager, all started by the test
// and ended by their process ids (also when the test fails). Clients reach it through
// PIPEWIRE_RUNTIME_DIR. Every wait is bounded. The machine needs no sound hardware: a null sink
// stands in wherever a test needs a sink.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/spawned_process.h"
#include "support/temp_host.h"

namespace zelto::test {

// The graph's clock: it runs at `rate` in cycles of `quantum` frames. By default no client can ask
// for shorter cycles (a loaded test machine loses short ones) and no other rate is allowed; a test
// of rate or quantum changes (clock.force-rate, clock.force-quantum) widens both.
struct GraphClock {
  int rate = 48000;
  int quantum = 1024;
  int minQuantum = 0;  // 0: `quantum`
  int maxQuantum = 0;  // 0: the server's own limit
  std::vector<int> otherRates;
};

class PipeWireSession {
 public:
  // Starts the session and waits (bounded) until the graph is usable: WirePlumber has configured
  // the ports of a null sink made for the purpose. Usable() tells whether it came up.
  explicit PipeWireSession(const GraphClock& clock);
  explicit PipeWireSession(int quantum = 1024, int rate = 48000) : PipeWireSession(ClockOf(quantum, rate)) {}
  ~PipeWireSession();
  PipeWireSession(const PipeWireSession&) = delete;
  PipeWireSession& operator=(const PipeWireSession&) = delete;

  // Why the session cannot run on this machine at all (its programs are not installed); empty
  // when they are. A test skips on this, never in CI.
  static std::string MissingPrograms();

  static GraphClock ClockOf(int quantum, int rate) {
    GraphClock clock;
    clock.quantum = quantum;
    clock.rate = rate;
    return clock;
  }

  bool Usable() const { return problem_.empty(); }
  // What went wrong while starting, with the tail of the programs' logs.
  const std::string& Problem() const { return problem_; }
  const std::filesystem::path& RuntimeDir() const { return runtime_; }
  // "NAME=value" entries that make a program a client of this session.
  std::vector<std::string> ClientEnvironment() const;

  // Adds a null sink (media.class Audio/Sink) with `channels` channels (FL FR for 2, AUX0... else)
  // and waits until its ports are configured; false when they are not within the bound. With
  // `monitorAfterVolume` its monitor carries what its volume (SetVolume) leaves.
  bool AddNullSink(const std::string& name, int channels = 2, bool monitorAfterVolume = false);
  // Sets every channel's volume of a node (linear) through its Props.
  bool SetVolume(const std::string& node, int channels, double volume) const;
  // Every port of the graph as "node:port" (pw-link -i and -o): inputs, or outputs.
  std::vector<std::string> Ports(bool inputs) const;
  // Waits until `node` has at least `count` ports of that direction.
  bool WaitForPorts(const std::string& node, bool inputs, int count,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // How many links end at `node`'s input ports (pw-link -l).
  int LinksInto(const std::string& node) const;
  // Waits until each node has the given number of links into it; false when not within the bound.
  bool WaitForLinksInto(const std::vector<std::pair<std::string, int>>& expected,
                        std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Links an output port to an input port ("node:port" each, as pw-link takes them).
  bool Link(const std::string& output, const std::string& input) const;
  // Runs a PipeWire tool (pw-cli, pw-link, pw-metadata ...) against the session, bounded.
  int RunTool(const std::vector<std::string>& argv, std::string* output = nullptr,
              std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // The last lines of the session programs' logs, for failure messages.
  std::string LogTail() const;

  // Ends the server and the session manager (by their process ids; their clients lose the
  // connection) and starts them again, waiting (bounded) until the graph is usable; false with
  // Problem() set when it does not come back.
  bool RestartServer();
  // Forces the graph's rate or quantum (clock.force-rate, clock.force-quantum in the "settings"
  // metadata); 0 lets the graph choose again. The change takes effect in the server's next cycles.
  bool ForceRate(int rate) const;
  bool ForceQuantum(int quantum) const;

 private:
  // Starts the server and the session manager and waits until the graph is usable.
  bool StartServer();

  std::filesystem::path root_;
  std::filesystem::path runtime_;
  std::vector<std::string> env_;
  std::unique_ptr<SpawnedProcess> bus_;
  std::unique_ptr<SpawnedProcess> server_;
  std::unique_ptr<SpawnedProcess> manager_;
  std::string problem_;
};

// A test with its own host folder and its own PipeWire session, whose runtime folder every
// program the test starts (card service, mixer manager, probe) inherits. Skips where the session's
// programs are not installed, except in CI (the variable CI set), where that fails.
class PipeWireTest : public HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<PipeWireSession> session;
  // The session's clock (GraphClock); a fixture sets others before SetUp.
  int rate = 48000;
  int minQuantum = 0;
  int maxQuantum = 0;
  std::vector<int> otherRates;
};

}  // namespace zelto::test
