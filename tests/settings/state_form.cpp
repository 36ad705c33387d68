/*
 * Builds a test form holding one control of many kinds, each set to a starting state, with most
 * wired to append a fixed label to a caller-supplied log when their event fires. Construction runs
 * between BeginLoading and EndLoading, and the log is cleared afterwards, so a test sees only
 * entries raised after the form exists. WndProc also logs one private message as "posted". Every
 * handler writes to the log vector, so it must stay valid for as long as the form can fire events.
 */
#include "state_form.h"

namespace zelto::test {

using namespace forms;

StateForm::StateForm(std::vector<std::string>* log) : TForm(nullptr), log_(log) {
  BeginLoading();
  SetBounds(10, 20, 400, 300);
  SetCaption("Analog Inputs");
  // Each call returns a handler that pushes the given label; the labels are string literals, so
  // the captured pointer stays valid.
  auto logged = [this](const char* what) { return [this, what](TObject*) { log_->push_back(what); }; };

  pnChecks = new TPanel(this);
  pnChecks->SetName("pnChecks");
  pnChecks->SetTag(-1);
  pnChecks->SetParent(this);
  pnChecks->SetBounds(0, 250, 400, 50);
  chkPeakMeter = new controls::TExtCheckBox(this);
  chkPeakMeter->SetName("chkPeakMeter");
  chkPeakMeter->SetTag(-1);
  chkPeakMeter->SetParent(pnChecks);
  chkPeakMeter->SetChecked(true);
  chkPeakMeter->OnClick = logged("chkPeakMeter");
  chkLink12 = new TCheckBox(this);
  chkLink12->SetName("chkLink12");
  chkLink12->SetTag(-1);
  chkLink12->SetParent(this);
  chkLink12->OnClick = logged("chkLink12");
  // Left without a name, unlike every other control here, and logged as "unnamed".
  unnamedCheck = new TCheckBox(this);
  unnamedCheck->SetTag(-1);
  unnamedCheck->SetParent(this);
  unnamedCheck->OnClick = logged("unnamed");

  Slider1 = new controls::TSlider(this);
  Slider1->SetName("Slider1");
  Slider1->SetParent(this);
  Slider1->SetBounds(20, 10, 4, 112);
  Slider1->SetPosition(40);
  Slider1->OnChange = logged("Slider1");
  Meter1 = new controls::TLevelMeter(this);
  Meter1->SetName("Meter1");
  Meter1->SetParent(this);
  Bar1 = new controls::TBarGraph(this);
  Bar1->SetName("Bar1");
  Bar1->SetParent(this);
  edName = new TEdit(this);
  edName->SetName("edName");
  edName->SetParent(this);
  edName->SetText("hello");
  edName->OnChange = logged("edName");
  pgMain = new TPageControl(this);
  pgMain->SetName("pgMain");
  pgMain->SetParent(this);
  for (const char* name : {"tsOne", "tsTwo", "tsThree"}) {
    auto* sheet = new TTabSheet(this);
    sheet->SetName(name);
    sheet->SetPageControl(pgMain);
  }
  // Index 2 makes the third sheet, tsThree, the active page.
  pgMain->SetActivePageIndex(2);

  Route00000000 = new controls::TExtSpeedButton(this);
  Route00000000->SetName("Route00000000");
  Route00000000->SetParent(this);
  Route00000000->SetGroupIndex(1);
  Route00000000->SetAllowAllUp(true);
  Route00000000->SetDown(true);
  Route00000000->OnClick = logged("Route00000000");
  Route00000000->OnDown = logged("Route00000000 down");
  Mute00000001 = new TSpeedButton(this);
  Mute00000001->SetName("Mute00000001");
  Mute00000001->SetTag(1);
  Mute00000001->SetParent(this);
  Mute00000001->SetGroupIndex(2);
  Mute00000001->SetAllowAllUp(true);
  // The handler logs a different text when called with any sender other than the button itself, so
  // a test can tell who raised the click.
  Mute00000001->OnClick = [this](TObject* sender) {
    log_->push_back(sender == Mute00000001 ? "Mute00000001" : "Mute00000001 from another sender");
  };
  boxSource = new TComboBox(this);
  boxSource->SetName("boxSource");
  boxSource->SetParent(this);
  boxSource->SetStyle(csDropDownList);
  boxSource->SetItems({"Line", "Mikrofon", "CD"});
  // Index 1 selects "Mikrofon" in the drop-down list.
  boxSource->SetItemIndex(1);
  boxSource->OnChange = logged("boxSource");

  lbTitle = new TLabel(this);
  lbTitle->SetName("lbTitle");
  lbTitle->SetParent(this);
  rbOne = new TRadioButton(this);
  rbOne->SetName("rbOne");
  rbOne->SetParent(this);
  lstNames = new TListBox(this);
  lstNames->SetName("lstNames");
  lstNames->SetParent(this);
  EndLoading();
  log_->clear();  // what loading the description set off
}

void StateForm::WndProc(TMessage& message) {
  // kLoggedMessage is logged and answered with 0 without reaching TForm::WndProc; every other
  // message takes the base path.
  if (message.Msg == kLoggedMessage) {
    log_->push_back("posted");
    message.Result = 0;
    return;
  }
  TForm::WndProc(message);
}

}  // namespace zelto::test
