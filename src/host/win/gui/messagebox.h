#pragma once
// Message boxes: modal, with the icon and buttons the flags ask for. The box runs a nested message
// loop, so posted messages and timers keep being handled while it is open. Open boxes are listed in
// a host registry (topmost last) so that the automation channel can show and answer them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/win/gui/messages.h"

namespace win {

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the box and returns the button chosen (IDOK, IDCANCEL, IDYES, IDNO, ...). Texts keep their
// line breaks ("\r\n" or "\n"). A null caption reads "Error", as on the original platform.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

namespace host {

struct MessageBoxInfo {
  int id;                            // unique per box, in opening order
  HWND owner;
  std::string text;                  // line breaks as "\n"
  std::string caption;
  UINT icon;                         // MB_ICONERROR, MB_ICONQUESTION, ... or 0
  std::vector<std::string> buttons;  // "OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore"
  int defaultButton;                 // the ID* of the default button
};

// Open boxes, the one opened last (topmost) at the end.
std::vector<MessageBoxInfo> OpenMessageBoxes();
// Answers the topmost box with a button (IDYES, ...). False when no box is open or it has no such
// button.
bool AnswerTopMessageBox(int buttonId);
// Closes every open box; each answers as at the end of the session (EndSession does this).
void CloseOpenMessageBoxes();
// The ID* of a button name ("Yes", "yes", "&Yes"), or 0.
int ButtonIdFromName(const std::string& name);

// A hook that sees every box before it opens; when it answers a button id the box is not shown and
// MessageBoxA returns that answer at once. For tests; pass nullptr to remove it.
using MessageBoxHook = std::function<std::optional<int>(const MessageBoxInfo&)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace host
}  // namespace win
