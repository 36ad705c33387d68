// vcard: the virtual card's command line, installed as zelto-card. Its usage and messages name the
// command it was started as, so that a user reads the name they typed.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/win/broadcast.h"
#include "host/win/broadcast_wire.h"
#include "host/win/command_options.h"
#include "host/win/host_folder.h"
#include "host/win/paths.h"
#include "vcard/protocol/card_contract.h"
#include "vcard/service/foreign_driver.h"
#include "vcard/service/installer.h"
#include "vcard/service/output_routes.h"
#include "vcard/service/service_control.h"
#include "vcard/service/service_runner.h"
#include "vcard/service/upgrade.h"

namespace {

// The command as its user started it: "zelto-card" when installed, "vcard" in the build tree.
std::string gCommand = "vcard";

constexpr const char* kCommands =
    "  install --cards N [--foreign-devices M] [--no-foreign-entries] [--mixer-settings]\n"
    "                      lay out a Windows 95 installation of N cards (1 to 4); M devices of\n"
    "                      another maker's driver come before the card's\n"
    "  serve [--audio pipewire|model] [--no-demo]\n"
    "                      run the card service in the foreground; its sound comes from PipeWire\n"
    "                      (the default where a server answers) or from a synthesized model;\n"
    "                      --no-demo leaves input jacks with nothing linked silent\n"
    "  start | stop        start the card service in the background, or end it; stopping is the\n"
    "                      driver's stop: programs let the cards go first (and may refuse)\n"
    "  refresh             bring the host's copies of the driver modules up to the installed ones\n"
    "                      (after an upgrade); settings stay, a module in use stays till later\n"
    "  status [--json]     every value of every card, and the requests received by kind\n"
    "  unplug CARD         remove card 1 to 4 (programs are asked first and may refuse)\n"
    "  plug CARD           put the card back\n"
    "  set-state GLOBAL C1 C2 C3 C4\n"
    "                      the states that getstates answers (1 ready, 0 none, negative errors)\n"
    "  busy on|off         whether the configuration may be changed now\n"
    "  route [list]        where each card's output pairs are heard\n"
    "  route set CARD PAIR TARGET\n"
    "                      send an output pair (1-2, 3-4, 5-6, 7-8, spdif) to TARGET: \"default\"\n"
    "                      (the desktop's default sink, followed as it changes) or a node's name\n"
    "  route none CARD PAIR\n"
    "                      hear that output pair nowhere\n"
    "  --help | --version  this text, or the release\n";

std::string Usage() { return "usage: " + gCommand + " COMMAND\n" + kCommands; }

int Fail(const std::string& message) {
  std::cerr << gCommand << ": " << message << '\n';
  return 1;
}

// The commands that only speak to a running card service, or bring what a host holds up to date.
// They never make the host folder they are asked about: where it is not there, no service runs for
// it and it holds nothing to refresh.
bool LeavesAMissingHostAlone(const std::string& command) {
  return command == "stop" || command == "status" || command == "unplug" || command == "plug" ||
         command == "set-state" || command == "busy" || command == "route" || command == "refresh";
}

bool HostFolderThere() {
  std::error_code absent;
  return std::filesystem::exists(std::filesystem::symlink_status(win::host::HostFolder(), absent));
}

bool ParseInt(const std::string& text, long long low, long long high, long long& value) {
  try {
    std::size_t used = 0;
    value = std::stoll(text, &used, 10);
    return used == text.size() && value >= low && value <= high;
  } catch (const std::exception&) {
    return false;
  }
}

// Sends one request and reports a failure: no service, or an answer other than 0 (refusal).
bool Ask(vcard::RequestHeader request, const std::vector<std::uint8_t>& payload, vcard::Answer& answer,
         const std::string& refusal) {
  std::string error;
  if (!vcard::Request(request, payload, answer, &error)) {
    Fail(error + " (start it with: " + gCommand + " start)");
    return false;
  }
  if (answer.result != 0) {
    Fail(refusal);
    return false;
  }
  return true;
}

// The card's driver stops, as when its devices are deactivated: every program is asked to let the
// present cards go (one that refuses stops the stop, and all are told so), all are told the cards
// went, and the service ends. Then the driver's module is waited for, bounded, until the programs
// asked have let it go: the remover can take it away next. Nothing of this is kept: the next start
// brings every card up as it was.
int Stop() {
  std::vector<win::DWORD> devnodes;
  vcard::Answer answer;
  std::string error;
  for (std::uint32_t slot = 0; slot < vcard::kMaxCards; ++slot) {
    vcard::RequestHeader request;
    request.op = vcard::Op::DevNode;
    request.device = slot;
    if (!vcard::Request(request, {}, answer, &error)) return 0;  // not running: nothing to stop
    if (answer.result == 0) devnodes.push_back(answer.value);
  }
  // The programs that are asked: every process listening for broadcasts on this host.
  std::vector<pid_t> letting;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(win::host::SocketDir(), ec)) {
    if (auto pid = win::host::broadcast::PidOfSocketName(entry.path().filename().native()); pid && *pid != getpid()) {
      letting.push_back(*pid);
    }
  }
  for (std::size_t i = 0; i < devnodes.size(); ++i) {
    if (!win::host::BroadcastDeviceChange(win::DBT_DEVICEQUERYREMOVE, devnodes[i])) {
      for (std::size_t j = 0; j <= i; ++j) win::host::BroadcastDeviceChange(win::DBT_DEVICEQUERYREMOVEFAILED, devnodes[j]);
      return Fail("a program refused to let the cards go; the card service goes on");
    }
  }
  for (win::DWORD devnode : devnodes) win::host::BroadcastDeviceChange(win::DBT_DEVICEREMOVECOMPLETE, devnode);
  if (!vcard::StopService(&error)) return Fail(error);
  // A program that holds the driver and was not asked (it has no windows) keeps it: the card
  // service has ended all the same, and the user hears why a removal may still find it in use.
  if (!vcard::WaitUntilDriverFree(std::chrono::seconds(10), letting)) {
    std::cerr << gCommand << ": the card service ended; a program still holds the driver\n";
  }
  return 0;
}

int Install(const std::vector<std::string>& args) {
  vcard::InstallOptions options;
  long long foreign = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    long long value;
    if (args[i] == "--cards" && i + 1 < args.size() && ParseInt(args[i + 1], 1, vcard::kMaxCards, value)) {
      options.cards = static_cast<int>(value);
      ++i;
    } else if (args[i] == "--foreign-devices" && i + 1 < args.size() && ParseInt(args[i + 1], 1, 8, value)) {
      foreign = value;
      ++i;
    } else if (args[i] == "--no-foreign-entries") {
      options.foreignEntries = false;
    } else if (args[i] == "--mixer-settings") {
      options.mixerSettings = true;
    } else {
      return Fail("install: unexpected \"" + args[i] + "\"\n" + Usage());
    }
  }
  std::string error;
  if (foreign && !vcard::InstallForeignDriver(static_cast<int>(foreign), &error)) return Fail(error);
  if (!vcard::Install(options, &error)) return Fail(error);
  return 0;
}

int Serve(const std::vector<std::string>& args) {
  vcard::ServeOptions options;
  options.command = gCommand;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--audio" && i + 1 < args.size() && (args[i + 1] == "pipewire" || args[i + 1] == "model")) {
      options.audio = args[i + 1] == "pipewire" ? vcard::AudioChoice::PipeWire : vcard::AudioChoice::Model;
      ++i;
    } else if (args[i] == "--no-demo") {
      options.demo = false;
    } else {
      return Fail("serve: unexpected \"" + args[i] + "\"\n" + Usage());
    }
  }
  return vcard::RunService(options);
}

int Refresh() {
  vcard::RefreshResult result;
  std::string error;
  const bool done = vcard::RefreshDriverModules(result, &error);
  for (const std::string& module : result.replaced) std::cout << gCommand << ": refreshed " << module << '\n';
  for (const std::string& module : result.inUse) {
    std::cout << gCommand << ": " << module << " is in use; it is refreshed at a later start\n";
  }
  return done ? 0 : Fail(error);
}

int Status(const std::vector<std::string>& args) {
  if (args.size() > 1 || (args.size() == 1 && args[0] != "--json")) return Fail(Usage());
  vcard::RequestHeader request;
  request.op = vcard::Op::Status;
  request.dw1 = args.empty() ? 0 : 1;
  vcard::Answer answer;
  if (!Ask(request, {}, answer, "status refused")) return 1;
  std::cout << std::string(answer.payload.begin(), answer.payload.end());
  return 0;
}

bool ParseCard(const std::vector<std::string>& args, std::uint32_t& slot) {
  long long card;
  if (args.size() != 1 || !ParseInt(args[0], 1, vcard::kMaxCards, card)) return false;
  slot = static_cast<std::uint32_t>(card - 1);
  return true;
}

// Programs are asked first; one that refuses stops the removal, and all are told so.
int Unplug(const std::vector<std::string>& args) {
  vcard::RequestHeader request;
  if (!ParseCard(args, request.device)) return Fail(Usage());
  request.op = vcard::Op::DevNode;
  vcard::Answer answer;
  const std::string absent = "card " + args[0] + " is not plugged in";
  if (!Ask(request, {}, answer, absent)) return 1;
  const win::DWORD devnode = answer.value;
  if (!win::host::BroadcastDeviceChange(win::DBT_DEVICEQUERYREMOVE, devnode)) {
    win::host::BroadcastDeviceChange(win::DBT_DEVICEQUERYREMOVEFAILED, devnode);
    return Fail("a program refused the removal of card " + args[0]);
  }
  request.op = vcard::Op::Unplug;
  if (!Ask(request, {}, answer, absent)) return 1;
  win::host::BroadcastDeviceChange(win::DBT_DEVICEREMOVECOMPLETE, devnode);
  return 0;
}

int Plug(const std::vector<std::string>& args) {
  vcard::RequestHeader request;
  if (!ParseCard(args, request.device)) return Fail(Usage());
  request.op = vcard::Op::Plug;
  vcard::Answer answer;
  if (!Ask(request, {}, answer, "card " + args[0] + " is plugged in already")) return 1;
  request.op = vcard::Op::DevNode;
  if (!Ask(request, {}, answer, "card " + args[0] + " did not come up")) return 1;
  win::host::BroadcastDeviceChange(win::DBT_DEVICEARRIVAL, answer.value);
  return 0;
}

int SetState(const std::vector<std::string>& args) {
  if (args.size() != vcard::kStateRecordWords) return Fail(Usage());
  std::vector<std::uint8_t> payload;
  for (const std::string& arg : args) {
    long long value;
    if (!ParseInt(arg, INT32_MIN, INT32_MAX, value)) return Fail("set-state: \"" + arg + "\" is not a state code");
    const auto state = static_cast<std::int32_t>(value);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&state);
    payload.insert(payload.end(), bytes, bytes + 4);
  }
  vcard::RequestHeader request;
  request.op = vcard::Op::SetStates;
  vcard::Answer answer;
  return Ask(request, payload, answer, "set-state refused") ? 0 : 1;
}

int Busy(const std::vector<std::string>& args) {
  if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) return Fail(Usage());
  vcard::RequestHeader request;
  request.op = vcard::Op::SetBusy;
  request.dw1 = args[0] == "on";
  vcard::Answer answer;
  return Ask(request, {}, answer, "busy refused") ? 0 : 1;
}

int Route(const std::vector<std::string>& args) {
  vcard::RequestHeader request;
  vcard::Answer answer;
  if (args.empty() || (args.size() == 1 && args[0] == "list")) {
    request.op = vcard::Op::Routes;
    if (!Ask(request, {}, answer, "route list refused")) return 1;
    std::cout << std::string(answer.payload.begin(), answer.payload.end());
    return 0;
  }
  const bool set = args[0] == "set" && args.size() == 4;
  const bool none = args[0] == "none" && args.size() == 3;
  if (!set && !none) return Fail(Usage());
  const int pair = vcard::ParseOutputPair(args[2]);
  if (!ParseCard({args[1]}, request.device) || pair < 0) return Fail(Usage());
  const std::string target = set ? args[3] : "none";
  if (!vcard::ParseRoute(target)) return Fail("route: \"" + target + "\" is not a node's name");
  request.op = vcard::Op::Route;
  request.dw1 = static_cast<std::uint32_t>(pair);
  return Ask(request, {target.begin(), target.end()}, answer, "route refused") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  gCommand = win::host::CommandName(argc > 0 ? argv[0] : nullptr, "vcard");
  if (const auto answered = win::host::AnswerInformationOption(argc, argv, gCommand, Usage())) return *answered;
  const std::string command = argc >= 2 ? argv[1] : "";
  if (command == "help") {
    std::cout << Usage();
    return 0;
  }
  static const char* const kKnown[] = {"install", "serve",  "start", "stop",      "refresh", "status",
                                       "unplug",  "plug",   "set-state", "busy", "route"};
  if (std::find(std::begin(kKnown), std::end(kKnown), command) == std::end(kKnown)) {
    std::cerr << (command.empty() ? "" : gCommand + ": unknown command \"" + command + "\"\n") << Usage();
    return 2;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  std::string error;
  try {
    if (LeavesAMissingHostAlone(command) && !HostFolderThere()) {
      if ((command == "stop" || command == "refresh") && args.empty()) return 0;  // nothing to do there
      return Fail("the card service is not running: there is no host folder " + win::host::HostFolder().string());
    }
  } catch (const win::host::HostFolderRefused& refused) {
    return Fail(refused.what());
  }
  if (const std::string problem = win::host::HostFolderProblem(); !problem.empty()) return Fail(problem);
  if (command == "install") return Install(args);
  if (command == "serve") return Serve(args);
  if (command == "start" && args.empty()) return vcard::StartService(&error) ? 0 : Fail(error);
  if (command == "stop" && args.empty()) return Stop();
  if (command == "refresh" && args.empty()) return Refresh();
  if (command == "status") return Status(args);
  if (command == "unplug") return Unplug(args);
  if (command == "plug") return Plug(args);
  if (command == "set-state") return SetState(args);
  if (command == "busy") return Busy(args);
  if (command == "route") return Route(args);
  return Fail(Usage());  // start, stop or refresh with arguments
}
