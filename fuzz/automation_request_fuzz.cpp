// The automation channel's request lines over any bytes, against a window with controls of
// every kind: each line gets a JSON answer, {"ok":true,...} or {"ok":false,"error":...}, and
// nothing crashes, whatever the operation, names, numbers or values. Screenshots, which write a
// file where the request says, are left to the channel's own tests.
#include <QApplication>
#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <string>

#include "controls/slider.h"
#include "fuzz_support.h"
#include "fuzz_support_forms.h"
#include "host/forms/automation.h"
#include "host/forms/forms.h"
#include "host/forms/host.h"

using namespace forms;
using zelto::fuzz::Check;

namespace {

class Window : public TForm {
 public:
  Window() : TForm(nullptr) {
    BeginLoading();
    SetName("frmFuzz");
    SetCaption("Fuzz");
    SetBounds(10, 10, 300, 200);
    int top = 0;
    auto place = [&](TControl* c, const char* name) {
      c->SetName(name);
      c->SetParent(this);
      c->SetBounds(4, top, 120, 20);
      top += 22;
    };
    place(new TCheckBox(this), "chkOne");
    place(new TButton(this), "btnOne");
    place(new TEdit(this), "edOne");
    auto* combo = new TComboBox(this);
    place(combo, "boxOne");
    combo->Items()->AddStrings({"Line", "Mic", "CD"});
    auto* list = new TListBox(this);
    place(list, "lstOne");
    list->Items()->AddStrings({"a", "b"});
    place(new TTrackBar(this), "barOne");
    auto* slider = new controls::TSlider(this);
    slider->SetName("Slider1");
    slider->SetParent(this);
    slider->SetBounds(200, 0, 24, 160);
    auto* speed = new TSpeedButton(this);
    place(speed, "btnSpeed");
    speed->SetGroupIndex(1);
    EndLoading();
  }
};

void MakeWindow() { (new Window())->Show(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelto::fuzz::StartHeadlessForms();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (line.contains("screenshot")) return 0;
  MakeWindow();
  const QJsonObject answer = host::HandleAutomationRequest(line);
  Check(answer.contains("ok") && answer.value("ok").isBool(), "every answer says whether it worked");
  if (!answer.value("ok").toBool()) Check(answer.value("error").isString(), "a failure says why");
  for (TCustomForm* form : host::TopLevelForms()) form->Free();
  win::host::ProcessPendingMessages();
  return 0;
}
