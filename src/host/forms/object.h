#pragma once
// The root of the class tree and the event types of the form library. Class names are part of
// the behaviour: the product shows them in messages and tests kinds with dynamic_cast.
#include <cstdint>
#include <functional>

#include "host/win/exceptions.h"
#include "host/win/gui/keys.h"
#include "host/win/gui/messages.h"

namespace forms {

using win::WORD;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  virtual const char* ClassName() const { return "TObject"; }
  // Destroys the object: BeforeDestruction first (a form runs OnDestroy there, while the whole
  // object still exists), then the destructor. Components are destroyed this way, never by a
  // bare delete, which would skip BeforeDestruction.
  void Free();

 protected:
  virtual void BeforeDestruction() {}
};

// Frees the object in `ref` (if any) and clears the reference first.
template <typename T>
void FreeAndNil(T*& ref) {
  T* object = ref;
  ref = nullptr;
  if (object != nullptr) object->Free();
}

// Shift and mouse-button state of an input event (a set of these bits).
using TShiftState = unsigned;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// A window message as a control's WndProc sees it.
struct TMessage {
  win::UINT Msg;
  win::WPARAM WParam;
  win::LPARAM LParam;
  win::LRESULT Result;
};

// Modal results of forms and buttons.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;

}  // namespace forms
