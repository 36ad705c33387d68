#pragma once
// A fixture for the control kit: the form library's fixture (its own host folder, the Qt
// application, message boxes recorded instead of shown, a bounded message pump), and forms built the
// way a form's description builds them (components created and their properties set between begin
// and end of loading).
#include <functional>

#include "host/forms/forms.h"
#include "host/forms/forms_fixture.h"

namespace zelto::test {

// A form whose construction applies `describe` as its description.
class DescribedForm : public forms::TForm {
 public:
  explicit DescribedForm(const std::function<void(DescribedForm*)>& describe) : TForm(nullptr) {
    BeginLoading();
    SetBounds(0, 0, 400, 300);
    describe(this);
    EndLoading();
  }
};

class ControlsTest : public FormsTest {
 protected:
  // A form built by code (not loading), for controls created by code.
  static forms::TForm* PlainForm() {
    auto* form = new forms::TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    return form;
  }
};

}  // namespace zelto::test
