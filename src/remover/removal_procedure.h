#pragma once
// The removal procedure: takes the card's registry entries, its system.ini and control.ini
// entries, the driver's and the mixer manager's files and the setup information files that name
// the driver off the system, step by step, with progress and error reporting. It drives its
// window through RemovalView, so that it runs the same with the real window and with a stand-in.
#include <string>
#include <string_view>

#include "host/win/types.h"

namespace remover {

// The program's title: of its task-bar button and of the boxes that report unexpected failures.
constexpr const char* kApplicationTitle = "Zelto Deinstallation";

// What the procedure does with its window.
class RemovalView {
 public:
  virtual void SetAction(const std::string& text) = 0;  // the action label
  virtual void SetProgress(int position) = 0;           // the progress bar, 0 to 100
  virtual void ProcessMessages() = 0;                   // repaints label and bar
  virtual int ShowMessage(const std::string& text, const std::string& caption, win::UINT flags) = 0;
  virtual void CloseWindow() = 0;

 protected:
  ~RemovalView() = default;
};

// State shared between the program start and the procedure.
struct RemoverState {
  std::string pathBuffer;  // the system directory when the procedure begins
  bool restart = false;    // set when the user asks for a restart at the end
};

// Registry keys the procedure deletes (relative to the local machine root, the class key to the
// classes root).
std::string CardEnumKey();
std::string CardRevisionKey(int revision);
std::string AsioClassKey();

class TRemovalProcedure {
 public:
  TRemovalProcedure(RemovalView& view, RemoverState& state) : view_(view), state_(state) {}
  // Runs every step and the final question; reports a failure; closes the window in every case.
  void Execute();

 private:
  void BeginStep(const char* action);
  void Progress(int position);
  void UpdateRegistry();
  void UpdateSystemIni();
  void UpdateControlIni();
  void DeleteCommonFiles();
  void DeletePrivateFiles();
  void DeleteSetupInformationFiles();
  void Finish();

  RemovalView& view_;
  RemoverState& state_;
};

}  // namespace remover
