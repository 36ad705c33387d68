#pragma once
// The mixer windows that the control window opens: one row per kind in the control window's table
// of kinds (TMixControlWnd::WindowKinds, mix_control_wnd_kinds.cpp), in the order in which a load
// or save of all settings goes through the windows. From the rows follow the control window's
// window boxes (made in the order in which they stand, top down), their click handler, the order
// of all settings, the order in which boxes are matched to windows after such a run, and the
// sections that go with a name of all settings when it is erased. A
// window kind joins the program by its row, its form and its program-wide reference
// (program_windows.h).
namespace controls {
class TExtCheckBox;
}
namespace mixer {
class TMixerWindow;
}

namespace shell {

class TMixControlWnd;

// A window box of the control window's first panel: a bilingual check box at the left, 125
// pixels wide, Tag -1 (kept in the control window's automatic section).
struct TWindowBox {
  const char* name;
  int top;
  const char* german;   // also the caption it has first
  const char* english;
  controls::TExtCheckBox* TMixControlWnd::*member;  // the control window's member naming the box
};

struct TWindowKind {
  // The window's caption, which names its sections in the settings file.
  const char* caption;
  // Makes the kind's window, owned by the control window, from what the control window holds for
  // it; its creation handler has run when the factory returns (the window's ready flag tells
  // whether creation succeeded).
  mixer::TMixerWindow* (*create)(TMixControlWnd* owner);
  // The kind's program-wide reference, set exactly while its box is checked.
  mixer::TMixerWindow** reference;
  TWindowBox box;
  // A load of all settings sets the window's loading flag: its linked fader pairs must not move
  // each other while loaded values arrive.
  bool loadingFlag;
  // Where the kind stands (0 first) when the boxes clicked during a run of all settings are put
  // into effect after it: analog inputs, digital input, digital output, input monitors, analog
  // outputs, the order in which the window boxes have always been matched to their windows.
  int matchRank;
};

}  // namespace shell
