// Message boxes on QMessageBox, run in a nested loop, listed while open.
#include "host/win/gui/messagebox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cctype>

namespace win {
namespace {

struct ButtonSpec {
  int id;
  const char* name;   // the automation channel's name
  const char* label;  // with the mnemonic
};

std::vector<ButtonSpec> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK", "OK"}, {IDCANCEL, "Cancel", "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "Abort", "&Abort"}, {IDRETRY, "Retry", "&Retry"}, {IDIGNORE, "Ignore", "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes", "&Yes"}, {IDNO, "No", "&No"}, {IDCANCEL, "Cancel", "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes", "&Yes"}, {IDNO, "No", "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry", "&Retry"}, {IDCANCEL, "Cancel", "Cancel"}};
    default: return {{IDOK, "OK", "OK"}};
  }
}

// Escape and the close button answer Cancel where there is one, OK for a lone OK button; a
// Yes/No or Abort/Retry/Ignore box cannot be dismissed that way.
int EscapeAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return 0;
  }
}

// The answer of a box that the end of the session closed: the one that lets the asking
// operation stop without doing anything (Cancel, No, Abort; OK for a lone OK button). Never Yes
// for a question nobody read, never Retry, which would only ask again.
int SessionEndAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return EscapeAnswer(type);
  }
}

std::string NormaliseLineBreaks(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '\r') {
      if (p[1] != '\n') out += '\n';
      continue;
    }
    out += *p;
  }
  return out;
}

struct OpenBox {
  host::MessageBoxInfo info;
  QPointer<QMessageBox> box;
  std::vector<std::pair<int, QAbstractButton*>> buttons;
};

std::vector<OpenBox*>& openBoxes() {
  static std::vector<OpenBox*> boxes;
  return boxes;
}
int nextBoxId = 1;

host::MessageBoxHook& hook() {
  static host::MessageBoxHook h;
  return h;
}

QMessageBox::Icon QtIcon(UINT icon) {
  switch (icon) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  host::EnsureUiThread();
  auto specs = ButtonsOf(type);
  size_t defIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, specs.size() - 1);

  OpenBox open;
  open.info.id = nextBoxId++;
  open.info.owner = owner;
  open.info.text = NormaliseLineBreaks(text);
  open.info.caption = caption != nullptr ? caption : "Error";
  open.info.icon = type & MB_ICONMASK;
  for (const auto& s : specs) open.info.buttons.push_back(s.name);
  open.info.defaultButton = specs[defIndex].id;

  if (hook()) {
    if (auto answer = hook()(open.info)) return *answer;
  }
  // Once the session ended nobody is there to answer.
  if (host::SessionEnded()) return SessionEndAnswer(type);

  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(open.info.caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(open.info.text));
  box.setIcon(QtIcon(open.info.icon));
  box.setWindowModality(Qt::ApplicationModal);
  for (size_t i = 0; i < specs.size(); ++i) {
    QPushButton* b = box.addButton(QString::fromUtf8(specs[i].label), QMessageBox::ActionRole);
    open.buttons.emplace_back(specs[i].id, b);
    if (i == defIndex) box.setDefaultButton(b);
    if (specs[i].id == EscapeAnswer(type)) box.setEscapeButton(b);
  }
  open.box = &box;
  openBoxes().push_back(&open);
  host::NotifyModalOpened();
  box.exec();
  openBoxes().erase(std::find(openBoxes().begin(), openBoxes().end(), &open));

  QAbstractButton* clicked = box.clickedButton();
  for (const auto& [id, b] : open.buttons) {
    if (b == clicked) return id;
  }
  if (host::SessionEnded()) return SessionEndAnswer(type);
  return EscapeAnswer(type) != 0 ? EscapeAnswer(type) : specs[defIndex].id;
}

namespace host {

std::vector<MessageBoxInfo> OpenMessageBoxes() {
  std::vector<MessageBoxInfo> out;
  for (const OpenBox* b : openBoxes()) out.push_back(b->info);
  return out;
}

bool AnswerTopMessageBox(int buttonId) {
  if (openBoxes().empty()) return false;
  OpenBox* top = openBoxes().back();
  for (const auto& [id, b] : top->buttons) {
    if (id == buttonId && top->box) {
      b->click();
      return true;
    }
  }
  return false;
}

void CloseOpenMessageBoxes() {
  // Top first: each box's loop ends, and the loops below it end as the nesting unwinds.
  const std::vector<OpenBox*> boxes = openBoxes();
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    if ((*it)->box) (*it)->box->done(0);
  }
}

int ButtonIdFromName(const std::string& name) {
  std::string n;
  for (char c : name) {
    if (c != '&') n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static const std::pair<const char*, int> names[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                                                      {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                                                      {"no", IDNO}};
  for (const auto& [text, id] : names) {
    if (n == text) return id;
  }
  return 0;
}

void SetMessageBoxHook(MessageBoxHook h) { hook() = std::move(h); }

}  // namespace host
}  // namespace win
