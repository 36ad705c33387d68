// One form with one control of each kind of the form library, a notification icon, and a line
// that shows the last device-change broadcast, so that a person can see the classic look and a
// script can drive the controls through the automation channel.
//
//   controls_demo [--refuse-removal]
//
// With --refuse-removal the form refuses every query-remove broadcast (BROADCAST_QUERY_DENY), as a
// program that still uses the device would.
#include <cstring>
#include <string>

#include "host/forms/bevel.h"
#include "host/forms/button.h"
#include "host/forms/checkbox.h"
#include "host/forms/combobox.h"
#include "host/forms/edit.h"
#include "host/forms/forms.h"
#include "host/forms/groupbox.h"
#include "host/forms/label.h"
#include "host/forms/listbox.h"
#include "host/forms/pagecontrol.h"
#include "host/forms/panel.h"
#include "host/forms/progressbar.h"
#include "host/forms/radiobutton.h"
#include "host/forms/scrollbox.h"
#include "host/forms/shape.h"
#include "host/forms/speedbutton.h"
#include "host/forms/trackbar.h"
#include "host/win/gui/notifyicon.h"

using namespace forms;

namespace {

// Builds one form that holds a control of each kind, ties a few of them together through handlers,
// and answers device-change broadcasts and notification-icon clicks in its own WndProc. The
// constructor places every control at fixed coordinates between BeginLoading and EndLoading. The
// button, check box and trackbar handlers update a label, the lamp shape and the progress bar.
// main creates the form, copies the --refuse-removal flag into it before Run, and adds a tray icon
// whose callback message is this constant; after Run returns it removes the icon.
constexpr win::UINT WM_TRAY_CALLBACK = win::WM_USER + 102;

// Formats with at least four upper-case hex digits, so 7 gives "0x0007" and 0x12345 gives
// "0x12345"; 16 bytes hold the widest 32-bit value, "0xFFFFFFFF", plus its terminator.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// The fields point at controls the constructor builds; the handlers and WndProc reach lblAnswer,
// shpLamp, chkOption, trkLevel, pbrLevel and lblDevice through them, while the scroll box strips
// and the page labels are kept only in locals.
class TfrmControlsDemo : public TForm {
 public:
  explicit TfrmControlsDemo(TComponent* owner);

  // Read by WndProc on every WM_DEVICECHANGE; main sets it right after the form is created, and
  // while it is false every query is granted.
  bool RefuseRemoval = false;

  TLabel* lblTitle;
  TBevel* bvlTop;
  TShape* shpLamp;
  TSpeedButton* sbtLeft;
  TSpeedButton* sbtRight;
  TButton* btnAsk;
  TLabel* lblAnswer;
  TCheckBox* chkOption;
  TGroupBox* grpChoice;
  TRadioButton* rbnFirst;
  TRadioButton* rbnSecond;
  TEdit* edtName;
  TListBox* lstItems;
  TComboBox* cmbMode;
  TPanel* pnlFrame;
  TTrackBar* trkLevel;
  TProgressBar* pbrLevel;
  TScrollBox* scbStrip;
  TPageControl* pgcPages;
  TTabSheet* tabFirst;
  TTabSheet* tabSecond;
  TLabel* lblDevice;

 protected:
  void WndProc(TMessage& message) override;

 private:
  // Creates a control owned by the form but shown inside parent, so a control can sit in a group
  // box, panel or tab sheet while the form stays its owner; name, parent and bounds are set in
  // that order.
  template <typename T>
  T* Make(const char* name, TWinControl* parent, int left, int top, int width, int height) {
    T* c = new T(this);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
  }
  void btnAskClick(TObject* Sender);
  void chkOptionClick(TObject* Sender);
  void trkLevelChange(TObject* Sender);
};

TfrmControlsDemo::TfrmControlsDemo(TComponent* owner) : TForm(owner) {
  BeginLoading();
  SetName("frmControlsDemo");
  SetCaption("Controls demo");
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetClientWidth(520);
  SetClientHeight(372);

  lblTitle = Make<TLabel>("lblTitle", this, 8, 8, 300, 16);
  lblTitle->SetCaption("One control of each kind");
  lblTitle->Font()->SetStyle(fsBold);
  bvlTop = Make<TBevel>("bvlTop", this, 8, 28, 504, 2);
  bvlTop->SetShape(bsTopLine);
  shpLamp = Make<TShape>("shpLamp", this, 490, 6, 18, 18);
  shpLamp->SetShape(stCircle);
  shpLamp->Brush()->SetColor(clLime);
  sbtLeft = Make<TSpeedButton>("sbtLeft", this, 8, 40, 60, 24);
  sbtLeft->SetCaption("Left");
  // Both speed buttons share group 1, and Left starts down.
  sbtLeft->SetGroupIndex(1);
  sbtLeft->SetDown(true);
  sbtRight = Make<TSpeedButton>("sbtRight", this, 68, 40, 60, 24);
  sbtRight->SetCaption("Right");
  sbtRight->SetGroupIndex(1);
  btnAsk = Make<TButton>("btnAsk", this, 140, 40, 100, 25);
  btnAsk->SetCaption("Ask...");
  btnAsk->OnClick = [this](TObject* s) { btnAskClick(s); };
  lblAnswer = Make<TLabel>("lblAnswer", this, 248, 45, 120, 16);
  lblAnswer->SetCaption("No answer yet");
  chkOption = Make<TCheckBox>("chkOption", this, 380, 44, 130, 17);
  chkOption->SetCaption("Check box");
  chkOption->OnClick = [this](TObject* s) { chkOptionClick(s); };

  grpChoice = Make<TGroupBox>("grpChoice", this, 8, 76, 160, 72);
  grpChoice->SetCaption("Group box");
  rbnFirst = Make<TRadioButton>("rbnFirst", grpChoice, 10, 20, 140, 17);
  rbnFirst->SetCaption("First choice");
  rbnFirst->SetChecked(true);
  rbnSecond = Make<TRadioButton>("rbnSecond", grpChoice, 10, 44, 140, 17);
  rbnSecond->SetCaption("Second choice");
  edtName = Make<TEdit>("edtName", this, 180, 80, 150, 21);
  edtName->SetText("Edit");
  cmbMode = Make<TComboBox>("cmbMode", this, 180, 112, 150, 21);
  cmbMode->SetStyle(csDropDownList);
  cmbMode->SetItems({"Mono", "Stereo", "Surround"});
  cmbMode->SetItemIndex(1);
  lstItems = Make<TListBox>("lstItems", this, 344, 80, 168, 68);
  lstItems->SetSorted(true);
  lstItems->SetItems({"delta", "Alpha", "charlie", "Bravo"});

  pnlFrame = Make<TPanel>("pnlFrame", this, 8, 160, 248, 88);
  pnlFrame->SetCaption("");
  pnlFrame->SetBevelOuter(bvRaised);
  pnlFrame->SetBevelInner(bvLowered);
  pnlFrame->SetBevelWidth(2);
  trkLevel = Make<TTrackBar>("trkLevel", pnlFrame, 8, 8, 232, 36);
  trkLevel->SetMin(0);
  trkLevel->SetMax(100);
  trkLevel->SetPageSize(10);
  trkLevel->SetFrequency(10);
  // The trackbar and the progress bar both start at 30, so they agree before the first OnChange
  // copies one into the other.
  trkLevel->SetPosition(30);
  trkLevel->OnChange = [this](TObject* s) { trkLevelChange(s); };
  pbrLevel = Make<TProgressBar>("pbrLevel", pnlFrame, 8, 54, 232, 18);
  pbrLevel->SetPosition(30);

  scbStrip = Make<TScrollBox>("scbStrip", this, 264, 160, 248, 88);
  // Six strips 60 wide and stepping by 64 end at 4 + 5*64 + 60 = 384, past the box's width of 248,
  // so they overflow only sideways.
  scbStrip->VertScrollBar()->SetVisible(false);
  for (int i = 0; i < 6; ++i) {
    auto* strip = new TPanel(this);
    strip->SetName("pnlStrip" + std::to_string(i + 1));
    strip->SetParent(scbStrip);
    strip->SetBounds(4 + i * 64, 4, 60, 60);
    strip->SetCaption("Strip " + std::to_string(i + 1));
  }

  pgcPages = Make<TPageControl>("pgcPages", this, 8, 256, 504, 84);
  tabFirst = new TTabSheet(this);
  tabFirst->SetName("tabFirst");
  // A tab sheet joins its page control through SetPageControl rather than through a parent, so it
  // is built by hand; its label can then use Make with the sheet as its parent.
  tabFirst->SetPageControl(pgcPages);
  tabFirst->SetCaption("Page one");
  auto* firstText = Make<TLabel>("lblPageOne", tabFirst, 8, 8, 400, 16);
  firstText->SetCaption("A page control with two tab sheets.");
  tabSecond = new TTabSheet(this);
  tabSecond->SetName("tabSecond");
  tabSecond->SetPageControl(pgcPages);
  tabSecond->SetCaption("Page two");
  auto* secondText = Make<TLabel>("lblPageTwo", tabSecond, 8, 8, 400, 16);
  secondText->SetCaption("The second page.");

  lblDevice = Make<TLabel>("lblDevice", this, 8, 348, 504, 16);
  lblDevice->SetCaption("No device change yet");
  EndLoading();
}

void TfrmControlsDemo::btnAskClick(TObject*) {
  int answer = Application()->MessageBox("Do you like the classic look?", "Controls demo",
                                         win::MB_YESNO | win::MB_ICONQUESTION);
  // Any result other than IDYES, including a dialog that is closed without choosing, shows
  // "Answer: No".
  lblAnswer->SetCaption(answer == win::IDYES ? "Answer: Yes" : "Answer: No");
}

// A checked box turns the lamp red, and an unchecked one turns it back to its starting lime.
void TfrmControlsDemo::chkOptionClick(TObject*) { shpLamp->Brush()->SetColor(chkOption->Checked() ? clRed : clLime); }

void TfrmControlsDemo::trkLevelChange(TObject*) { pbrLevel->SetPosition(trkLevel->Position()); }

void TfrmControlsDemo::WndProc(TMessage& message) {
  if (message.Msg == win::WM_DEVICECHANGE) {
    // LParam can be zero for some device events, so the pointer is checked before its type field
    // is read; only device-node broadcasts have their node number added to the text.
    auto* header = reinterpret_cast<const win::DEV_BROADCAST_DEVNODE*>(message.LParam);
    // For example, WParam 7 with a zero LParam yields "Device change 0x0007".
    std::string text = "Device change " + Hex(static_cast<unsigned>(message.WParam));
    if (header != nullptr && header->dbcd_devicetype == win::DBT_DEVTYP_DEVNODE) {
      text += ", device node " + std::to_string(header->dbcd_devnode);
    }
    lblDevice->SetCaption(text);
    // Only a query-remove broadcast is ever refused, and only with the flag set; every other event
    // code, and every query without the flag, gets TRUE.
    bool refuse = RefuseRemoval && message.WParam == win::DBT_DEVICEQUERYREMOVE;
    message.Result = refuse ? win::BROADCAST_QUERY_DENY : win::TRUE;
    // Returning here keeps the broadcast away from TForm::WndProc, so the Result set above is the
    // one that stands.
    return;
  }
  if (message.Msg == WM_TRAY_CALLBACK) {
    // A left double click on the icon brings the form back.
    if (message.LParam == win::WM_LBUTTONDBLCLK) {
      SetWindowState(wsNormal);
      Show();
    }
    return;
  }
  TForm::WndProc(message);
}

}  // namespace

int main(int argc, char** argv) {
  bool refuseRemoval = false;
  // Any argument equal to --refuse-removal sets the flag; all other arguments are ignored.
  for (int i = 1; i < argc; ++i) refuseRemoval = refuseRemoval || std::strcmp(argv[i], "--refuse-removal") == 0;

  Application()->Initialize();
  Application()->SetTitle("Controls demo");
  TfrmControlsDemo* form = nullptr;
  Application()->CreateForm(form);
  // form is used here as CreateForm left it.
  form->RefuseRemoval = refuseRemoval;

  win::HICON icon = win::LoadIconA(0, "MIXERICON");
  win::NOTIFYICONDATAA tray{};
  tray.cbSize = sizeof(tray);
  tray.hWnd = form->Handle();
  tray.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
  tray.uCallbackMessage = WM_TRAY_CALLBACK;
  tray.hIcon = icon;
  // tray was zero-initialised, so copying at most size minus one characters leaves the tip
  // terminated.
  std::strncpy(tray.szTip, "Controls demo", sizeof(tray.szTip) - 1);
  // After Run the icon is removed only if adding it succeeded, but the icon handle is destroyed
  // either way.
  bool iconShown = win::Shell_NotifyIconA(win::NIM_ADD, &tray) == win::TRUE;

  Application()->Run();

  if (iconShown) win::Shell_NotifyIconA(win::NIM_DELETE, &tray);
  win::DestroyIcon(icon);
  return 0;
}
