#pragma once
// A real desktop for tests: a virtual X display (Xvfb) with a real window manager (openbox) and,
// when asked for, a real system tray (trayer), all stopped with the object. Tests look at it and
// drive the mouse with the X tools xdotool, xwininfo and xprop. When something cannot start,
// Ready() is false and Problem() says what, so that the test can skip loudly instead of passing.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelto::test {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(const ScreenRect& other) const {
    return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
           other.y + other.height <= y + height;
  }
};

// A window of the display as xwininfo sees it: the client area, without the window manager's frame.
struct DesktopWindow {
  std::string id;  // as the X tools take it
  std::string name;
  ScreenRect rect;
};

// The window manager's frame around a client (_NET_FRAME_EXTENTS).
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

class VirtualDesktop {
 public:
  enum class Tray { Running, Absent };

  // Starts the display, the window manager (configured in `folder`) and, unless absent, the
  // tray, and waits, bounded, until each is up; a start that fails is made again, a few times.
  VirtualDesktop(const std::filesystem::path& folder, Tray tray);
  ~VirtualDesktop();
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  bool Ready() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }

  // Runs an X tool (xdotool, xprop, ...) on this display with the arguments, bounded in time;
  // its standard output, or nullopt when it failed (xdotool search also fails when it finds none).
  std::optional<std::string> Tool(const std::vector<std::string>& args) const;

  // The shown windows of a process (by _NET_WM_PID), in the display's stacking order.
  std::vector<DesktopWindow> WindowsOf(pid_t pid) const;
  // The shown window of the process with that title.
  std::optional<DesktopWindow> WindowOf(pid_t pid, const std::string& title) const;
  // Where the tray's panel is on the screen, while it shows.
  std::optional<ScreenRect> TrayPanel() const;
  std::optional<ScreenRect> Geometry(const std::string& window) const;
  std::optional<ScreenRect> Screen() const;
  std::optional<FrameExtents> FrameOf(const std::string& window) const;
  // A window property as xprop prints it ("NAME(TYPE) = ..."), empty when the window has none.
  std::string Property(const std::string& window, const std::string& name) const;

  // The mouse, as a user moves and presses it (button 1 left, 3 right); false when xdotool failed.
  bool MoveMouse(int x, int y) const;
  bool Click(int button, int count = 1) const;
  bool PressButton(int button) const;
  bool ReleaseButton(int button) const;
  bool PressKey(const std::string& key) const;
  bool ReleaseKey(const std::string& key) const;

 private:
  bool StartOnce(const std::filesystem::path& folder, Tray tray);
  void Stop();
  pid_t Start(const std::vector<std::string>& args);
  bool WaitFor(const std::vector<std::string>& probe);
  std::optional<ScreenRect> GeometryOf(const std::vector<std::string>& xwininfo) const;

  std::vector<pid_t> children_;  // in starting order; stopped in reverse
  std::string display_;
  std::string problem_;
};

}  // namespace zelto::test
