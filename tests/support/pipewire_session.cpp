/*
 * Builds a private PipeWire session under a fresh temporary folder. The constructor makes the
 * runtime, config, state and data folders, writes a clock drop-in and builds env_. It then starts
 * dbus-daemon and adds its address to env_, and StartServer starts pipewire and WirePlumber and
 * waits until a null sink's ports appear. The first failure is written to problem_ with the log
 * tails, and the steps after it are skipped. Every tool then runs through RunBounded with env_.
 * The destructor ends the processes in reverse order and removes the folder, and PipeWireTest
 * wraps all of this for gtest fixtures.
 */
#include "support/pipewire_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/automated_program.h"

namespace zelto::test {
namespace {

using namespace std::chrono_literals;

// The bound for each startup wait: the bus address, the server socket and the readiness sink's
// ports. It also appears in the failure message, counted in seconds.
constexpr auto kStartBound = 20s;

// Checks each PATH entry for an executable of that name. An unset PATH falls back to
// "/usr/bin:/bin", and empty entries are skipped rather than taken as the current folder.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Reads the whole file and keeps its last `lines` lines, each ending in a newline. For example,
// with 40 lines and lines = 15, it starts at index 25. A missing file gives an empty string.
std::string Tail(const std::filesystem::path& file, std::size_t lines) {
  std::ifstream in(file);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string out;
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += all[i] + "\n";
  return out;
}

}  // namespace

// Answers a comma-separated list, for example "pw-cli, pw-link", or an empty string when every
// program is found.
std::string PipeWireSession::MissingPrograms() {
  std::string missing;
  for (const char* program : {"dbus-daemon", "pipewire", "wireplumber", "pw-cli", "pw-link"}) {
    if (!OnPath(program)) missing += std::string(missing.empty() ? "" : ", ") + program;
  }
  return missing;
}

PipeWireSession::PipeWireSession(const GraphClock& clock) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelto-pipewire.XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place. On failure root_ stays empty, so the destructor removes
  // nothing.
  if (!mkdtemp(pattern.data())) {
    problem_ = "cannot make the session folder";
    return;
  }
  root_ = pattern;
  runtime_ = root_ / "runtime";
  for (const char* dir : {"runtime", "config", "state", "data"}) {
    std::filesystem::create_directory(root_ / dir);
    // 0700 keeps each folder private to the user, as XDG_RUNTIME_DIR is expected to be.
    chmod((root_ / dir).c_str(), 0700);
  }
  // The graph's cycle: a test machine shares its cores with much else, and a short cycle there
  // loses cycles (xruns) that would show as gaps in what a test records.
  std::filesystem::create_directories(root_ / "config" / "pipewire" / "pipewire.conf.d");
  // The allowed rates list the main rate first, then otherRates. For example, rate 48000 with
  // otherRates {44100} gives "48000 44100".
  std::string rates = std::to_string(clock.rate);
  for (const int other : clock.otherRates) rates += " " + std::to_string(other);
  std::ofstream conf(root_ / "config" / "pipewire" / "pipewire.conf.d" / "zelto-test.conf");
  // min-quantum falls back to quantum, so clients cannot ask for shorter cycles. max-quantum is
  // written only when it is non-zero, which leaves the server's own limit in force.
  conf << "context.properties = {\n  default.clock.rate = " << clock.rate << "\n  default.clock.allowed-rates = [ "
       << rates << " ]\n  default.clock.quantum = " << clock.quantum
       << "\n  default.clock.min-quantum = " << (clock.minQuantum ? clock.minQuantum : clock.quantum) << "\n";
  if (clock.maxQuantum) conf << "  default.clock.max-quantum = " << clock.maxQuantum << "\n";
  conf << "}\n";
  conf.close();
  // The session's own folders: nothing of the user's session (its bus, its server, WirePlumber's
  // saved volumes and defaults) reaches the test, and nothing of the test reaches it.
  env_ = EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime_.string(), "PIPEWIRE_RUNTIME_DIR=" + runtime_.string(),
                          "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                          "XDG_STATE_HOME=" + (root_ / "state").string(),
                          "XDG_DATA_HOME=" + (root_ / "data").string()},
                         {"DBUS_SESSION_BUS_ADDRESS", "PIPEWIRE_REMOTE", "PIPEWIRE_CONFIG_DIR", "DISPLAY",
                          "WAYLAND_DISPLAY", "PULSE_SERVER"});

  // With --nofork the daemon stays this SpawnedProcess, and --print-address=1 writes the bus
  // address as its first line of standard output.
  bus_ = std::make_unique<SpawnedProcess>(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"}, env_,
      (root_ / "dbus.log").string());
  // The address is read only from a started daemon, within kStartBound. A missing or empty line
  // fails the session.
  const std::optional<std::string> address = bus_->Started() ? bus_->ReadLine(kStartBound) : std::nullopt;
  if (!address || address->empty()) {
    problem_ = "the session bus did not start\n" + LogTail();
    return;
  }
  // The bus address is added after the daemon is spawned, so it reaches the server, the manager
  // and every tool run later.
  env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);

  // The constructor ignores the result, because StartServer has already recorded any failure in
  // problem_.
  StartServer();
}

bool PipeWireSession::StartServer() {
  server_ = std::make_unique<SpawnedProcess>(std::vector<std::string>{"pipewire"}, env_,
                                             (root_ / "pipewire.log").string());
  // The wait also ends when the server exits, so a crashed server does not use up the whole bound.
  // The last check then rejects a server that is no longer running, even if its socket appeared.
  const bool serverUp = server_->Started() && WaitFor([&] {
    return std::filesystem::exists(runtime_ / "pipewire-0") || server_->WaitForExit(0ms).has_value();
  }, kStartBound) && !server_->WaitForExit(0ms);
  if (!serverUp) {
    problem_ = "the PipeWire server did not start\n" + LogTail();
    return false;
  }
  manager_ = std::make_unique<SpawnedProcess>(std::vector<std::string>{"wireplumber"}, env_,
                                              (root_ / "wireplumber.log").string());
  // Only the start of WirePlumber is checked here. Whether it actually works shows in the null
  // sink that follows.
  if (!manager_->Started()) {
    problem_ = "WirePlumber did not start\n" + LogTail();
    return false;
  }
  // The graph is usable once the session manager has configured an adapter node's ports.
  if (!AddNullSink("zelto_test_ready")) {
    problem_ = "WirePlumber did not configure a null sink within " + std::to_string(kStartBound.count()) + " s\n" +
               LogTail();
    return false;
  }
  return true;
}

// The manager is dropped before the server, the reverse of the order StartServer uses.
bool PipeWireSession::RestartServer() {
  manager_.reset();
  server_.reset();
  // Should the ended server have left its socket behind, the wait for the new one must not take
  // the old file for it.
  std::error_code ignored;
  std::filesystem::remove(runtime_ / "pipewire-0", ignored);
  // problem_ is cleared so that Usable() reflects only this new start.
  problem_.clear();
  return StartServer();
}

bool PipeWireSession::ForceRate(int rate) const {
  // Sets clock.force-rate on subject 0 of the "settings" metadata, and succeeds when pw-metadata
  // exits with 0.
  return RunTool({"pw-metadata", "-n", "settings", "0", "clock.force-rate", std::to_string(rate)}) == 0;
}

bool PipeWireSession::ForceQuantum(int quantum) const {
  return RunTool({"pw-metadata", "-n", "settings", "0", "clock.force-quantum", std::to_string(quantum)}) == 0;
}

PipeWireSession::~PipeWireSession() {
  // Clients first would be kinder, but they belong to the test; the session ends in reverse
  // order of its start, each by its own process id.
  manager_.reset();
  server_.reset();
  bus_.reset();
  // root_ is empty only when mkdtemp failed. Removal errors are ignored so that destruction never
  // throws.
  if (!root_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

std::vector<std::string> PipeWireSession::ClientEnvironment() const {
  // Clients get only the runtime folder, not the session's bus address or XDG folders.
  return {"PIPEWIRE_RUNTIME_DIR=" + runtime_.string()};
}

int PipeWireSession::RunTool(const std::vector<std::string>& argv, std::string* output,
                             std::chrono::milliseconds limit) const {
  // Every tool runs with env_, which includes the private bus address and XDG folders.
  return RunBounded(argv, env_, limit, output);
}

// pw-link lists one port per line. Empty lines are dropped, and a failed tool gives an empty list.
std::vector<std::string> PipeWireSession::Ports(bool inputs) const {
  std::string text;
  RunTool({"pw-link", inputs ? "-i" : "-o"}, &text);
  std::vector<std::string> ports;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ports.push_back(line);
  }
  return ports;
}

// Counts the lines of `pw-link -l` that contain "|-> node:", such as "  |-> sink:playback_FL". The
// colon keeps "sink" from matching the ports of "sink2".
int PipeWireSession::LinksInto(const std::string& node) const {
  std::string listing;
  RunTool({"pw-link", "-l"}, &listing);
  int links = 0;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("|-> " + node + ":") != std::string::npos) ++links;
  }
  return links;
}

bool PipeWireSession::WaitForLinksInto(const std::vector<std::pair<std::string, int>>& expected,
                                       std::chrono::milliseconds limit) const {
  // WaitFor re-checks until every count matches at once or the limit passes. The counts must match
  // exactly, so extra links also keep it waiting.
  return WaitFor(
      [&] {
        for (const auto& [node, count] : expected) {
          if (LinksInto(node) != count) return false;
        }
        return true;
      },
      limit);
}

bool PipeWireSession::WaitForPorts(const std::string& node, bool inputs, int count,
                                   std::chrono::milliseconds limit) const {
  return WaitFor([&] {
    int found = 0;
    for (const std::string& port : Ports(inputs)) {
      // Matches the "node:" prefix, so node "a" does not count the ports of "ab".
      if (port.compare(0, node.size() + 1, node + ":") == 0) ++found;
    }
    return found >= count;
  }, limit);
}

bool PipeWireSession::AddNullSink(const std::string& name, int channels, bool monitorAfterVolume) {
  std::string positions;
  // Two channels give "FL FR". Any other count gives AUX0 upwards, for example 3 channels give
  // "AUX0 AUX1 AUX2".
  for (int c = 0; c < channels; ++c) {
    if (c) positions += " ";
    positions += channels == 2 ? (c == 0 ? "FL" : "FR") : "AUX" + std::to_string(c);
  }
  // With object.linger the node outlives the pw-cli client that creates it.
  const std::string properties = "{ factory.name = support.null-audio-sink node.name = " + name +
                                 " media.class = Audio/Sink object.linger = true audio.channels = " +
                                 std::to_string(channels) + " audio.position = [ " + positions + " ]" +
                                 (monitorAfterVolume ? " monitor.channel-volumes = true" : "") + " }";
  if (RunTool({"pw-cli", "create-node", "adapter", properties}) != 0) return false;
  // Waits for the sink's input ports, one per channel.
  return WaitForPorts(name, true, channels, kStartBound);
}

bool PipeWireSession::SetVolume(const std::string& node, int channels, double volume) const {
  std::string volumes;
  // std::to_string prints six decimals, so volume 0.5 on two channels gives "0.500000, 0.500000".
  for (int c = 0; c < channels; ++c) volumes += (c ? ", " : "") + std::to_string(volume);
  return RunTool({"pw-cli", "set-param", node, "Props", "{ channelVolumes = [ " + volumes + " ] }"}) == 0;
}

bool PipeWireSession::Link(const std::string& output, const std::string& input) const {
  return RunTool({"pw-link", output, input}) == 0;
}

std::string PipeWireSession::LogTail() const {
  std::string out;
  for (const char* log : {"dbus.log", "pipewire.log", "wireplumber.log"}) {
    // Takes at most 15 lines from each log. Empty or missing logs are left out, and each part is
    // headed "--- name".
    const std::string tail = Tail(root_ / log, 15);
    if (!tail.empty()) out += std::string("--- ") + log + "\n" + tail;
  }
  return out;
}

void PipeWireTest::SetUp() {
  HostTest::SetUp();
  const std::string missing = PipeWireSession::MissingPrograms();
  if (!missing.empty()) {
    // FAIL() returns from SetUp, so in CI the skip after it is never reached.
    if (std::getenv("CI")) FAIL() << "not installed in CI: " << missing << " (scripts/deps installs them)";
    GTEST_SKIP() << "PipeWire cannot run here, not installed: " << missing << " (scripts/deps installs them)";
  }
  // The quantum is not taken from the fixture and stays at GraphClock's 1024.
  GraphClock clock;
  clock.rate = rate;
  clock.minQuantum = minQuantum;
  clock.maxQuantum = maxQuantum;
  clock.otherRates = otherRates;
  session = std::make_unique<PipeWireSession>(clock);
  // A session that did not come up stops SetUp with its problem and log tails.
  ASSERT_TRUE(session->Usable()) << session->Problem();
  for (const std::string& entry : session->ClientEnvironment()) {
    const auto eq = entry.find('=');
    // Splits each "NAME=value" at its first '=' and sets it through env, so the programs the test
    // starts become clients of this session.
    env.Set(entry.substr(0, eq), entry.substr(eq + 1));
  }
}

void PipeWireTest::TearDown() {
  // The session ends before the base fixture's teardown.
  session.reset();
  HostTest::TearDown();
}

}  // namespace zelto::test
