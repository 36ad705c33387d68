#include "support/virtual_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace zelto::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartLimit = std::chrono::seconds(30);  // generous: a busy machine starts slowly
constexpr auto kStopLimit = std::chrono::seconds(3);
constexpr int kStartAttempts = 3;
constexpr const char* kToolLimitSeconds = "10";
// The desktop's programs end by themselves after this, should the test be killed before it stops them.
constexpr const char* kDesktopLifetimeSeconds = "600";

// Openbox with the mouse bindings the tests use (as installed: Alt and the right button drag a
// window's size, the close button closes) and the maximise button next to the title: openbox keeps
// a button in place, disabled, while a button between it and the title shows, so with the usual
// order (minimise, maximise, close) a window with a minimise but no maximise box would still show
// a maximise button.
constexpr const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><name>Clearlooks</name><titleLayout>NLMIC</titleLayout></theme>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <context name="Frame">
      <mousebind button="A-Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="A-Right" action="Drag"><action name="Resize"/></mousebind>
    </context>
    <context name="Client Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::vector<std::string> EnvironmentWith(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0) {
      env.push_back(*e);
    }
  }
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  return env;
}

// Whether the program is found on the PATH.
bool Installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Waits for the child's end within the bound; true when it ended.
bool Reap(pid_t pid, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  while (Clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

VirtualDesktop::VirtualDesktop(const std::filesystem::path& folder, Tray tray) {
  for (const char* tool : {"timeout", "xdotool", "xprop", "xwininfo"}) {
    if (!Installed(tool)) {
      problem_ = std::string(tool) + " is not installed (scripts/deps installs it)";
      return;
    }
  }
  // A start can fail for reasons outside the test: a display that another X server on the machine
  // takes at the same moment (the window manager then cannot open it and ends). Such a start is
  // stopped and made again on a fresh display; a desktop that cannot start at all fails each time.
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    problem_.clear();
    if (StartOnce(folder, tray)) return;
    Stop();
  }
}

VirtualDesktop::~VirtualDesktop() { Stop(); }

void VirtualDesktop::Stop() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    kill(*it, SIGTERM);
    if (!Reap(*it, kStopLimit)) {
      kill(*it, SIGKILL);
      waitpid(*it, nullptr, 0);
    }
  }
  children_.clear();
  display_.clear();
}

bool VirtualDesktop::StartOnce(const std::filesystem::path& folder, Tray tray) {
  // Xvfb chooses a free display itself and writes its number to the pipe.
  int fds[2];
  if (pipe(fds) != 0) {
    problem_ = "no pipe for the display number";
    return false;
  }
  const pid_t server = Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                              "tcp"});
  close(fds[1]);
  if (server < 0) {
    close(fds[0]);
    problem_ = "Xvfb cannot be started (is it installed? scripts/deps installs it)";
    return false;
  }
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  const auto deadline = Clock::now() + kStartLimit;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    if (poll(&wait, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    problem_ = "Xvfb did not start a display";
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));

  // The tray starts before the window manager. Openbox announces itself
  // (_NET_SUPPORTING_WM_CHECK) before it handles its first events, and a window mapped in between
  // is lost: its map request is never answered, so trayer's panel stayed unmapped for good, about
  // once in ten starts on a busy machine (which made these tests skip under ctest -j4). A window
  // already mapped when openbox starts is taken over by its start-up.
  if (tray == Tray::Running &&
      Start({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24"}) < 0) {
    problem_ = "trayer cannot be started (scripts/deps installs it)";
    return false;
  }
  const std::filesystem::path config = folder / "openbox-rc.xml";
  std::ofstream(config) << kOpenboxConfig;
  if (Start({"openbox", "--config-file", config.string()}) < 0) {
    problem_ = "openbox cannot be started (scripts/deps installs it)";
    return false;
  }
  // The client list is published once the start-up has taken over the windows already there,
  // after which openbox handles every window the tests map.
  if (!WaitFor({"xprop", "-root", "_NET_CLIENT_LIST"})) {
    problem_ = "the window manager openbox did not come up on " + display_;
    return false;
  }
  if (tray == Tray::Absent) return true;
  // The tray takes the tray selection while it sets up, before its panel shows.
  if (!WaitFor({"xdotool", "search", "--onlyvisible", "--class", "trayer"}) || !TrayPanel()) {
    problem_ = "the system tray trayer did not come up on " + display_;
    return false;
  }
  return true;
}

pid_t VirtualDesktop::Start(const std::vector<std::string>& args) {
  if (!Installed(args.front())) return -1;
  // timeout passes on the stop signal to the program.
  std::vector<std::string> argv = {"timeout", "--kill-after=5", kDesktopLifetimeSeconds};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = EnvironmentWith(display_);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(), Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  children_.push_back(pid);
  return pid;
}

bool VirtualDesktop::WaitFor(const std::vector<std::string>& probe) {
  const auto deadline = Clock::now() + kStartLimit;
  while (Clock::now() < deadline) {
    // A program of the desktop that ended (the display went away under it) never comes up.
    for (const pid_t child : children_) {
      if (waitpid(child, nullptr, WNOHANG) == child) {
        std::erase(children_, child);
        return false;
      }
    }
    std::optional<std::string> out = Tool(probe);
    if (out && !out->empty() && out->find("not found") == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::optional<std::string> VirtualDesktop::Tool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"timeout", kToolLimitSeconds};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = EnvironmentWith(display_);
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(), Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (error != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

namespace {

// The number after "label:" in a tool's output, as xwininfo prints it.
std::optional<int> NumberAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  try {
    return std::stoi(text.substr(at + label.size()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Where xwininfo says the window is.
std::optional<ScreenRect> ParseGeometry(const std::string& xwininfo) {
  const auto x = NumberAfter(xwininfo, "Absolute upper-left X:");
  const auto y = NumberAfter(xwininfo, "Absolute upper-left Y:");
  const auto width = NumberAfter(xwininfo, "Width:");
  const auto height = NumberAfter(xwininfo, "Height:");
  if (!x || !y || !width || !height) return std::nullopt;
  return ScreenRect{*x, *y, *width, *height};
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::vector<DesktopWindow> VirtualDesktop::WindowsOf(pid_t pid) const {
  std::vector<DesktopWindow> windows;
  const std::optional<std::string> ids = Tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
  if (!ids) return windows;
  for (const std::string& id : Words(*ids)) {
    const std::optional<std::string> info = Tool({"xwininfo", "-id", id});
    const std::optional<ScreenRect> rect = info ? ParseGeometry(*info) : std::nullopt;
    if (!info || !rect) continue;
    // xwininfo: Window id: 0x60001a "Zelto"
    std::string name;
    const size_t open = info->find('"');
    const size_t close = open == std::string::npos ? open : info->find("\"\n", open + 1);
    if (close != std::string::npos) name = info->substr(open + 1, close - open - 1);
    windows.push_back({id, name, *rect});
  }
  return windows;
}

std::optional<DesktopWindow> VirtualDesktop::WindowOf(pid_t pid, const std::string& title) const {
  for (const DesktopWindow& window : WindowsOf(pid)) {
    if (window.name == title) return window;
  }
  return std::nullopt;
}

std::optional<ScreenRect> VirtualDesktop::TrayPanel() const {
  const std::optional<std::string> ids = Tool({"xdotool", "search", "--onlyvisible", "--class", "trayer"});
  if (!ids) return std::nullopt;
  for (const std::string& id : Words(*ids)) {
    if (std::optional<ScreenRect> rect = Geometry(id); rect && rect->width > 1 && rect->height > 1) return rect;
  }
  return std::nullopt;
}

std::optional<ScreenRect> VirtualDesktop::Screen() const { return GeometryOf({"xwininfo", "-root"}); }

std::optional<ScreenRect> VirtualDesktop::Geometry(const std::string& window) const {
  return GeometryOf({"xwininfo", "-id", window});
}

std::optional<ScreenRect> VirtualDesktop::GeometryOf(const std::vector<std::string>& xwininfo) const {
  const std::optional<std::string> info = Tool(xwininfo);
  return info ? ParseGeometry(*info) : std::nullopt;
}

std::optional<FrameExtents> VirtualDesktop::FrameOf(const std::string& window) const {
  // _NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 1
  const std::string text = Property(window, "_NET_FRAME_EXTENTS");
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return std::nullopt;
  FrameExtents frame;
  if (std::sscanf(text.c_str() + equals + 1, " %d, %d, %d, %d", &frame.left, &frame.right, &frame.top, &frame.bottom) != 4) {
    return std::nullopt;
  }
  return frame;
}

std::string VirtualDesktop::Property(const std::string& window, const std::string& name) const {
  const std::optional<std::string> text = Tool({"xprop", "-id", window, name});
  if (!text || text->find("not found") != std::string::npos || text->find("no such atom") != std::string::npos) return {};
  return *text;
}

bool VirtualDesktop::MoveMouse(int x, int y) const {
  return Tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}).has_value();
}

bool VirtualDesktop::Click(int button, int count) const {
  // Two clicks 80 ms apart make a double click for the desktop and for Qt.
  return Tool({"xdotool", "click", "--repeat", std::to_string(count), "--delay", "80", std::to_string(button)})
      .has_value();
}

bool VirtualDesktop::PressButton(int button) const {
  return Tool({"xdotool", "mousedown", std::to_string(button)}).has_value();
}

bool VirtualDesktop::ReleaseButton(int button) const {
  return Tool({"xdotool", "mouseup", std::to_string(button)}).has_value();
}

bool VirtualDesktop::PressKey(const std::string& key) const { return Tool({"xdotool", "keydown", key}).has_value(); }

bool VirtualDesktop::ReleaseKey(const std::string& key) const { return Tool({"xdotool", "keyup", key}).has_value(); }

}  // namespace zelto::test
