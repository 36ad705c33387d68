// The automation channel in this process: its socket, how requests name windows and controls,
// what each operation does, what a bad request gets, and actions that open modal windows.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "automation_client.h"
#include "forms_fixture.h"
#include "host/forms/automation.h"
#include "host/forms/describe.h"
#include "host/win/gui/notifyicon.h"
#include "host/win/gui/sysmenu.h"

namespace {

using namespace forms;
using zelto::test::AutomationClient;

// WM_USER is 0x400, so this is 0x466, the callbackMessage the tray listing is expected to report.
constexpr win::UINT kTrayCallback = win::WM_USER + 102;

// A control that tells a value, takes "value" as a user's change, and records its input.
class Probe : public TCustomControl {
 public:
  // 40 by 40, so input aimed at the centre lands at 20,20 in its own coordinates.
  explicit Probe(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 40, 40); }
  const char* ClassName() const override { return "TProbe"; }
  int value = 0;
  int clicks = 0;
  std::vector<std::string> mouse;  // "down x y", "move x y", "up x y"
  std::vector<WORD> keys;
  // Runs inside Click, so a handler here can open a modal window while the click request is being
  // handled.
  std::function<void()> onClick;

  // This is what a controls listing shows as the probe's "value".
  void DescribeState(host::StateWriter& out) const override { out.Int("value", value); }
  // Returns false for any other property and for text stoi cannot read, such as "many"; both give
  // the cannot-set error in the bad-request test.
  bool AutomationSet(const std::string& property, const std::string& v) override {
    if (property != "value") return false;
    // stoi throws on text that is no number or out of int range; both are caught as a refusal.
    try {
      value = std::stoi(v);
    } catch (...) {
      return false;
    }
    return true;
  }

 protected:
  void Click() override {
    ++clicks;
    if (onClick) onClick();
  }
  void MouseDown(TMouseButton, TShiftState, int x, int y) override { Record("down", x, y); }
  // Moves are recorded only while the left button is held, so only a drag's own steps show up.
  void MouseMove(TShiftState shift, int x, int y) override {
    if (shift & ssLeft) Record("move", x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
    Record("up", x, y);
    TCustomControl::MouseUp(b, s, x, y);
  }
  void KeyDown(WORD& key, TShiftState) override { keys.push_back(key); }

 private:
  void Record(const char* what, int x, int y) {
    mouse.push_back(std::string(what) + " " + std::to_string(x) + " " + std::to_string(y));
  }
};

// A form with a system-menu entry of its own, recording WM_SYSCOMMAND.
class TestForm : public TForm {
 public:
  explicit TestForm(const std::string& name) : TForm(nullptr) {
    SetName(name);
    SetCaption(name + " caption");
    SetClientWidth(200);
    SetClientHeight(120);
  }
  std::vector<win::UINT> commands;
  std::vector<win::LPARAM> callbacks;  // of the notification icon

 protected:
  void WndProc(TMessage& m) override {
    // The system-menu entry id arrives in WParam.
    if (m.Msg == win::WM_SYSCOMMAND) commands.push_back(static_cast<win::UINT>(m.WParam));
    // The icon's mouse event, such as WM_RBUTTONDOWN, arrives in LParam.
    if (m.Msg == kTrayCallback) callbacks.push_back(m.LParam);
    TForm::WndProc(m);
  }
};

// Owned by the form and destroyed with it; left spaces the probes apart (0 and 50 in the fixture).
Probe* AddProbe(TCustomForm* form, const std::string& name, int left) {
  auto* p = new Probe(form);
  p->SetName(name);
  p->SetParent(form);
  p->SetLeft(left);
  return p;
}

// Runs a real AutomationServer in this process on auto.sock in the host folder, with one client
// connected and a shown form holding prbOne at left 0 and prbTwo at left 50.
class AutomationTest : public zelto::test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    path = host.Root() / "auto.sock";
    server = std::make_unique<host::AutomationServer>(path.string());
    // The streamed Error() tells why listening failed.
    ASSERT_TRUE(server->Listening()) << server->Error();
    ASSERT_TRUE(client.Connect(path));
    form = new TestForm("frmTest");
    one = AddProbe(form, "prbOne", 0);
    two = AddProbe(form, "prbTwo", 50);
    form->Show();
  }
  void TearDown() override {
    server.reset();
    FormsTest::TearDown();
  }

  // The server is served by this thread's message loop, so every request made from this thread
  // must pump or no answer comes.
  static void Pump() { win::host::ProcessPendingMessages(); }
  QJsonObject Ask(const QJsonObject& request) { return client.Ask(request, Pump); }
  QJsonObject AskLine(const std::string& line) { return client.AskLine(line, Pump); }
  // Fills in the fixture's window and the named control, so a test gives only the operation and
  // its arguments.
  QJsonObject On(const char* control, QJsonObject request) {
    request["window"] = "frmTest";
    request["control"] = control;
    return Ask(request);
  }

  // Runs a client script on its own thread while this (the user-interface) thread turns the
  // loop, as a modal window's nested loop needs.
  void Script(const std::function<void(AutomationClient&)>& script) {
    // Atomic, as the script thread sets it while this thread reads it inside PumpUntil.
    std::atomic<bool> done = false;
    std::thread t([&] {
      script(client);
      done = true;
    });
    // This thread keeps pumping, so the server answers and any nested modal loop started by a
    // click keeps running, until the script ends or 20 s pass.
    bool finished = PumpUntil([&] { return done.load(); }, std::chrono::seconds(20));
    // Joined before the results are read; the script writes them through references its lambda
    // captures.
    t.join();
    EXPECT_TRUE(finished);
  }

  std::filesystem::path path;
  std::unique_ptr<host::AutomationServer> server;
  AutomationClient client;
  TestForm* form = nullptr;
  Probe* one = nullptr;
  Probe* two = nullptr;
};

TEST_F(AutomationTest, TheSocketIsOwnerOnly) {
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // Read and write for the owner only, no bits for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(AutomationTest, AStaleSocketIsReplacedButNothingElseIsTakenOver) {
  // A socket file that nobody answers on any more, as a crashed program leaves it.
  std::filesystem::path stale = host.Root() / "stale.sock";
  // bind creates the socket file; closing without listen leaves a file on which every connect is
  // refused.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  close(fd);
  EXPECT_TRUE(host::AutomationServer(stale.string()).Listening());

  // A live channel of another program, and a file that is no socket, are left alone.
  host::AutomationServer second(path.string());
  EXPECT_FALSE(second.Listening());
  EXPECT_NE(second.Error().find("in use"), std::string::npos);
  std::filesystem::path file = host.Root() / "notes.txt";
  std::ofstream(file) << "keep me";
  host::AutomationServer onFile(file.string());
  EXPECT_FALSE(onFile.Listening());
  // Still the 7 bytes of "keep me": the server neither removed nor truncated it.
  EXPECT_EQ(std::filesystem::file_size(file), 7u);
  EXPECT_EQ(Ask({{"op", "windows"}}).value("ok").toBool(), true);  // the first channel still answers
}

TEST_F(AutomationTest, BadRequestsGetAnErrorAndChangeNothing) {
  struct Case {
    std::string line;
    std::string error;
  } cases[] = {
      {"not json", "request is not a JSON object"},
      {"[1,2]", "request is not a JSON object"},
      {R"({"window":"frmTest"})", "no operation given"},
      {R"({"op":"explode"})", "unknown operation: explode"},
      {R"({"op":"click","window":"frmNone","control":"prbOne"})", "no such window: frmNone"},
      {R"({"op":"click","window":999999,"control":"prbOne"})", "no such window: 999999"},
      {R"({"op":"click","control":"prbOne"})", "no window given"},
      {R"({"op":"click","window":"frmTest","control":"prbNone"})", "no such control: prbNone"},
      {R"({"op":"click","window":"frmTest","control":"#99"})", "no such control: #99"},
      {R"({"op":"set","window":"frmTest","control":"prbOne","property":"value"})", "no value given"},
      {R"({"op":"set","window":"frmTest","control":"prbOne","property":"colour","value":3})",
       "cannot set colour of prbOne to 3"},
      {R"({"op":"set","window":"frmTest","control":"prbOne","property":"value","value":"many"})",
       "cannot set value of prbOne to many"},
      {R"({"op":"key","window":"frmTest","control":"prbOne","key":"NoSuchKey"})", "no such key: NoSuchKey"},
      {R"({"op":"syscommand","window":"frmTest","id":12345})", "the system menu has no enabled entry 12345"},
      {R"({"op":"answer","button":"Yes"})", "no message box is open"},
      {R"({"op":"answer","button":"Maybe"})", "no such button: Maybe"},
      {R"({"op":"tray","event":"dblclick"})", "no such notification icon"},
      {R"({"op":"screenshot","window":"frmTest","path":"relative.png"})", "path must be an absolute file name"},
  };
  // Each case goes out as a raw line, so malformed JSON reaches the server unchanged.
  for (const Case& c : cases) {
    QJsonObject answer = AskLine(c.line);
    // toBool(true) defaults to true, so an answer without an ok field fails this check instead of
    // passing.
    EXPECT_FALSE(answer.value("ok").toBool(true)) << c.line;
    EXPECT_EQ(answer.value("error").toString().toStdString(), c.error) << c.line;
  }
  // None of the requests reached a probe or the form, even those naming prbOne.
  EXPECT_EQ(one->clicks, 0);
  EXPECT_EQ(one->value, 0);
  EXPECT_TRUE(one->keys.empty());
  EXPECT_TRUE(form->commands.empty());
}

TEST_F(AutomationTest, WindowsListsEveryFormHiddenOnesToo) {
  // Created but never shown; it is listed after the fixture's form.
  auto* hidden = new TestForm("frmHidden");
  QJsonArray windows = Ask({{"op", "windows"}}).value("windows").toArray();
  ASSERT_EQ(windows.size(), 2);
  QJsonObject first = windows[0].toObject();
  EXPECT_EQ(first.value("name").toString(), "frmTest");
  EXPECT_EQ(first.value("class").toString(), "TForm");
  EXPECT_EQ(first.value("caption").toString(), "frmTest caption");
  // The handle is a JSON number, compared as a 64-bit integer.
  EXPECT_EQ(first.value("handle").toInteger(), static_cast<qint64>(form->Handle()));
  EXPECT_TRUE(first.value("visible").toBool());
  EXPECT_FALSE(first.value("modal").toBool());
  EXPECT_EQ(first.value("bounds").toObject().value("width").toInt(), form->Width());
  EXPECT_EQ(first.value("clientHeight").toInt(), 120);
  EXPECT_FALSE(windows[1].toObject().value("visible").toBool());
  EXPECT_EQ(windows[1].toObject().value("handle").toInteger(), static_cast<qint64>(hidden->Handle()));
}

TEST_F(AutomationTest, AFormIsNamedByNameOrHandleAndAControlByNameOrIndex) {
  std::string handle = std::to_string(form->Handle());
  // The window name matches regardless of case, and the handle is accepted both as a number and as
  // its decimal text.
  for (const QJsonValue& window : {QJsonValue("frmTest"), QJsonValue("FRMTEST"), QJsonValue(static_cast<qint64>(form->Handle())),
                                   QJsonValue(QString::fromStdString(handle))}) {
    QJsonObject answer = Ask({{"op", "controls"}, {"window", window}});
    EXPECT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
    QJsonArray controls = answer.value("controls").toArray();
    ASSERT_EQ(controls.size(), 2);
    // Indexes follow the order the probes were added, so prbTwo is 1.
    QJsonObject c = controls[1].toObject();
    EXPECT_EQ(c.value("index").toInt(), 1);
    EXPECT_EQ(c.value("name").toString(), "prbTwo");
    EXPECT_EQ(c.value("class").toString(), "TProbe");
    EXPECT_EQ(c.value("parent").toString(), "frmTest");
    EXPECT_EQ(c.value("bounds").toObject().value("left").toInt(), 50);
    EXPECT_TRUE(c.value("visible").toBool());
    EXPECT_TRUE(c.value("enabled").toBool());
    EXPECT_EQ(c.value("value").toInt(), 0);  // what the kind tells
  }
  // "#1" picks prbTwo by index, and "PRBONE" shows control names also match regardless of case.
  EXPECT_TRUE(Ask({{"op", "click"}, {"window", "frmTest"}, {"control", "#1"}}).value("ok").toBool());
  EXPECT_TRUE(Ask({{"op", "click"}, {"window", "frmTest"}, {"control", "PRBONE"}}).value("ok").toBool());
  EXPECT_EQ(two->clicks, 1);
  EXPECT_EQ(one->clicks, 1);
}

TEST_F(AutomationTest, SetTakesNumbersTruthValuesAndTextAsTheControlsText) {
  // The number 42 and the text "-7" both reach AutomationSet as text for stoi.
  EXPECT_TRUE(On("prbOne", {{"op", "set"}, {"property", "value"}, {"value", 42}}).value("ok").toBool());
  EXPECT_EQ(one->value, 42);
  EXPECT_TRUE(On("prbOne", {{"op", "set"}, {"property", "value"}, {"value", "-7"}}).value("ok").toBool());
  EXPECT_EQ(one->value, -7);
  // The listing reads the value back through DescribeState.
  EXPECT_EQ(On("prbOne", {{"op", "controls"}}).value("controls")[0].toObject().value("value").toInt(), -7);
}

TEST_F(AutomationTest, DragAndKeyArriveAsInput) {
  // From the centre 20,20, the 8-pixel drag is replayed as four moves of 2 pixels, with the
  // release at the last point.
  EXPECT_TRUE(On("prbOne", {{"op", "drag"}, {"dy", 8}}).value("ok").toBool());
  EXPECT_EQ(one->mouse, (std::vector<std::string>{"down 20 20", "move 20 22", "move 20 24", "move 20 26",
                                                  "move 20 28", "up 20 28"}));
  // A key is given by name (Delete arrives as virtual-key 46) or by number (40, the down arrow).
  EXPECT_TRUE(On("prbTwo", {{"op", "key"}, {"key", "Delete"}}).value("ok").toBool());
  EXPECT_TRUE(On("prbTwo", {{"op", "key"}, {"key", 40}}).value("ok").toBool());
  EXPECT_EQ(two->keys, (std::vector<WORD>{46, 40}));
}

TEST_F(AutomationTest, AControlAUserCannotReachIsNotClicked) {
  // Each reason a user could not click gets its own error: a disabled control, a hidden control, a
  // control on a hidden form.
  one->SetEnabled(false);
  EXPECT_EQ(On("prbOne", {{"op", "click"}}).value("error").toString(), "prbOne is not enabled");
  two->Hide();
  EXPECT_EQ(On("prbTwo", {{"op", "click"}}).value("error").toString(), "prbTwo is not showing");
  two->Show();
  form->Hide();
  EXPECT_EQ(On("prbTwo", {{"op", "click"}}).value("error").toString(), "window frmTest is not visible");
  EXPECT_EQ(one->clicks + two->clicks, 0);
}

TEST_F(AutomationTest, SystemMenuCloseAndActivation) {
  // FALSE gives the window's menu for changing instead of reverting it to the default.
  win::HMENU menu = win::GetSystemMenu(form->Handle(), win::FALSE);
  win::AppendMenuA(menu, win::MF_SEPARATOR, 0, nullptr);
  // Id 1 is this test's own entry; its checked state and the separator before it must show in the
  // listing.
  win::AppendMenuA(menu, win::MF_STRING | win::MF_CHECKED, 1, "Save settings");
  QJsonArray entries = Ask({{"op", "sysmenu"}, {"window", "frmTest"}}).value("entries").toArray();
  QJsonObject last = entries.last().toObject();
  EXPECT_EQ(last.value("id").toInt(), 1);
  EXPECT_EQ(last.value("text").toString(), "Save settings");
  EXPECT_TRUE(last.value("checked").toBool());
  EXPECT_TRUE(entries[entries.size() - 2].toObject().value("separator").toBool());

  // The syscommand arrives as WM_SYSCOMMAND, which TestForm records.
  EXPECT_TRUE(Ask({{"op", "syscommand"}, {"window", "frmTest"}, {"id", 1}}).value("ok").toBool());
  EXPECT_EQ(form->commands, std::vector<win::UINT>{1});

  // Starts from active, so the first request to go inactive is a real change.
  forms::host::SetApplicationActive(true);
  int activations = 0, deactivations = 0;
  Application()->OnActivate = [&](TObject*) { ++activations; };
  Application()->OnDeactivate = [&](TObject*) { ++deactivations; };
  EXPECT_TRUE(Ask({{"op", "activate"}, {"active", false}}).value("ok").toBool());
  EXPECT_TRUE(Ask({{"op", "activate"}, {"active", false}}).value("ok").toBool());  // no change: no event
  EXPECT_TRUE(Ask({{"op", "activate"}, {"active", true}}).value("ok").toBool());
  // Cleared before the counters they capture by reference go out of scope.
  Application()->OnActivate = nullptr;
  Application()->OnDeactivate = nullptr;
  // Three requests, two changes: one deactivation and one activation.
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(deactivations, 1);

  bool closed = false;
  // The close request goes through OnClose, and the form ends up hidden.
  form->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
  EXPECT_TRUE(Ask({{"op", "close"}, {"window", "frmTest"}}).value("ok").toBool());
  EXPECT_TRUE(closed);
  EXPECT_FALSE(form->Visible());
}

TEST_F(AutomationTest, MoveKeepsOrSetsTheSizeAndTopmostFollowsSetWindowPos) {
  auto bounds = [&] {
    return Ask({{"op", "windows"}}).value("windows").toArray().at(0).toObject().value("bounds").toObject();
  };
  // Taken first, to show that a move without width and height keeps the size.
  const QJsonObject before = bounds();
  EXPECT_TRUE(Ask({{"op", "move"}, {"window", "frmTest"}, {"left", 300}, {"top", 120}}).value("ok").toBool());
  EXPECT_EQ(form->Left(), 300);
  EXPECT_EQ(form->Top(), 120);
  EXPECT_EQ(bounds().value("width"), before.value("width"));
  EXPECT_EQ(bounds().value("height"), before.value("height"));
  // Giving only one of left and top is refused.
  EXPECT_EQ(Ask({{"op", "move"}, {"window", "frmTest"}, {"left", 1}}).value("error").toString(),
            "left and top must be numbers");
  EXPECT_TRUE(Ask({{"op", "move"}, {"window", "frmTest"}, {"left", 10}, {"top", 20}, {"width", 400}, {"height", 200}})
                  .value("ok")
                  .toBool());
  EXPECT_EQ(form->Left(), 10);
  EXPECT_EQ(form->Width(), 400);
  EXPECT_EQ(form->Height(), 200);

  auto topmost = [&] { return Ask({{"op", "windows"}}).value("windows").toArray().at(0).toObject().value("topmost"); };
  EXPECT_EQ(topmost(), QJsonValue(false));
  // These flags change only the z-order, so the topmost field must follow SetWindowPos itself.
  constexpr win::UINT kKeepPlace = win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE;
  win::SetWindowPos(form->Handle(), win::HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
  EXPECT_EQ(topmost(), QJsonValue(true));
  win::SetWindowPos(form->Handle(), win::HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
  EXPECT_EQ(topmost(), QJsonValue(false));
}

TEST_F(AutomationTest, TrayListsIconsAndDeliversAGesture) {
  auto* owner = new TestForm("frmTray");
  // A plain Shell_NotifyIconA registration, owned by a second form that records the callbacks.
  win::NOTIFYICONDATAA data{};
  data.cbSize = sizeof(data);
  data.hWnd = owner->Handle();
  data.uID = 3;
  // No NIF_ICON, so the listing reports hasIcon false.
  data.uFlags = win::NIF_MESSAGE | win::NIF_TIP;
  data.uCallbackMessage = kTrayCallback;
  std::strcpy(data.szTip, "Tip");
  ASSERT_TRUE(win::Shell_NotifyIconA(win::NIM_ADD, &data));
  QJsonArray icons = Ask({{"op", "tray"}}).value("icons").toArray();
  ASSERT_EQ(icons.size(), 1);
  EXPECT_EQ(icons[0].toObject().value("window").toInteger(), static_cast<qint64>(owner->Handle()));
  EXPECT_EQ(icons[0].toObject().value("id").toInt(), 3);
  EXPECT_EQ(icons[0].toObject().value("tip").toString(), "Tip");
  EXPECT_EQ(icons[0].toObject().value("callbackMessage").toInt(), 0x466);
  EXPECT_FALSE(icons[0].toObject().value("hasIcon").toBool());

  // A right click arrives as button down then up, each in LParam of the callback message sent to
  // the owner.
  EXPECT_TRUE(Ask({{"op", "tray"}, {"event", "rclick"}, {"window", "frmTray"}, {"id", 3}}).value("ok").toBool());
  EXPECT_EQ(owner->callbacks, (std::vector<win::LPARAM>{win::WM_RBUTTONDOWN, win::WM_RBUTTONUP}));
  // An unknown event name is refused, with that name in the error.
  EXPECT_EQ(Ask({{"op", "tray"}, {"event", "wave"}}).value("error").toString(), "no such tray event: wave");
  // Removed so the icon does not outlive the test.
  win::Shell_NotifyIconA(win::NIM_DELETE, &data);
}

TEST_F(AutomationTest, ScreenshotWritesTheClientAreaAsPng) {
  std::filesystem::path png = host.Root() / "shot.png";
  QJsonObject answer = Ask({{"op", "screenshot"}, {"window", "frmTest"}, {"path", QString::fromStdString(png)}});
  ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  // 200 by 120 is the client size TestForm sets, so the frame is not in the picture.
  EXPECT_EQ(image.size(), QSize(200, 120));
  EXPECT_EQ(answer.value("width").toInt(), 200);
}

// A picture replaces a regular file whole and nothing else: a link at the path is refused and
// what it points to stays as it was; a FIFO is refused at once instead of blocking the program.
TEST_F(AutomationTest, ScreenshotReplacesOnlyARegularFile) {
  const std::filesystem::path precious = host.Root() / "registry.reg";
  std::ofstream(precious) << "REGEDIT4\n";
  const std::filesystem::path link = host.Root() / "link.png";
  // The link points at a file that must stay unchanged.
  std::filesystem::create_symlink(precious, link);
  const std::filesystem::path fifo = host.Root() / "fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path regular = host.Root() / "old.png";
  std::ofstream(regular) << "an older picture";
  auto shoot = [&](const std::filesystem::path& png) {
    return Ask({{"op", "screenshot"}, {"window", "frmTest"}, {"path", QString::fromStdString(png)}});
  };
  for (const auto& refused : {link, fifo}) {
    QJsonObject answer = shoot(refused);
    EXPECT_FALSE(answer.value("ok").toBool()) << refused;
    // The error names the path as given.
    EXPECT_EQ(answer.value("error").toString().toStdString(), refused.string() + " exists and is not a regular file");
  }
  std::ifstream in(precious);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "REGEDIT4\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // An ordinary file at the path is replaced by the picture.
  ASSERT_TRUE(shoot(regular).value("ok").toBool());
  EXPECT_EQ(QImage(QString::fromStdString(regular)).size(), QSize(200, 120));
  // No temporary file is left beside the pictures.
  for (const auto& entry : std::filesystem::directory_iterator(host.Root())) {
    EXPECT_EQ(entry.path().filename().string().find(".png."), std::string::npos) << entry.path();
  }
}

TEST_F(AutomationTest, ADragBeyondAnyScreenIsClamped) {
  // Offsets at the int limits are clamped to 1 << 20 = 1048576 each way, so from the centre 20,20
  // the release lands at 1048596, -1048556.
  EXPECT_TRUE(On("prbOne", {{"op", "drag"}, {"dx", 2147483647}, {"dy", -2147483647}}).value("ok").toBool());
  ASSERT_FALSE(one->mouse.empty());
  EXPECT_EQ(one->mouse.back(), "up " + std::to_string(20 + (1 << 20)) + " " + std::to_string(20 - (1 << 20)));
}

// Requests that pile up faster than they are handled end the connection, as an endless line does.
TEST_F(AutomationTest, EndlessRequestsAreRefusedAndTheirConnectionClosed) {
  std::string flood;
  // 5000 requests, each with its newline, go out in one write.
  for (int i = 0; i < 5000; ++i) flood += R"({"op":"windows"})" "\n";
  // Sent from another thread: SendLine can block once the socket fills, and only this thread's
  // pumping lets the server drain it.
  std::thread sender([&] {
    try {
      client.SendLine(flood);
    } catch (...) {
      // The server may close before all of it is sent.
    }
  });
  int answers = 0;
  bool refused = false;
  // Ends when no line comes within 10 s, or when the server has closed and the buffer is empty.
  while (auto line = client.ReadLine(std::chrono::seconds(10), Pump)) {
    ++answers;
    refused = refused || line->find("too many requests waiting") != std::string::npos;
  }
  sender.join();
  EXPECT_TRUE(refused);
  // Fewer than 5000 answers shows the rest were never handled.
  EXPECT_LT(answers, 5000);
  EXPECT_TRUE(client.Closed());
}

// A client that sends requests and never reads their answers holds up nobody: another client is
// answered as usual all the while.
TEST_F(AutomationTest, AClientThatDoesNotReadHoldsUpNobody) {
  AutomationClient silent;
  ASSERT_TRUE(silent.Connect(path, std::chrono::seconds(10), Pump));
  std::string requests;
  for (int i = 0; i < 1000; ++i) requests += R"({"op":"controls","window":"frmTest"})" "\n";
  // Sent here and never read; all further pumping happens in the other client's Ask calls.
  silent.SendLine(requests);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(Ask({{"op", "windows"}}).value("ok").toBool()) << i;
    // All 40 answers must come within 20 s in total.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "answer " << i << " came late";
  }
}

// Answers a client asks for and never reads pile up only to a bound (16 MiB): then its connection
// is closed, and the program's memory is safe from it.
TEST_F(AutomationTest, AnswersThatAClientNeverReadsEndItsConnectionAtTheirBound) {
  // 400 more probes, spread over left 0 to 99, make each controls answer large.
  for (int i = 0; i < 400; ++i) AddProbe(form, ("prbMany" + std::to_string(i)).c_str(), i % 100);
  AutomationClient silent;
  ASSERT_TRUE(silent.Connect(path, std::chrono::seconds(10), Pump));
  // Each answer lists the form's 402 controls (some 60 KiB); 1000 of them are well past the bound,
  // and too few requests at once to be refused for their number.
  std::string requests;
  for (int i = 0; i < 1000; ++i) requests += R"({"op":"controls","window":"frmTest"})" "\n";
  std::thread sender([&] {
    try {
      // From another thread, as the server may stop reading and this thread must keep pumping.
      silent.SendLine(requests);
    } catch (...) {
      // The server may close before all of it is sent.
    }
  });
  // HungUp sees the server's close even with answers still unread in the socket, which ReadLine
  // would first have to drain.
  EXPECT_TRUE(PumpUntil([&] { return silent.HungUp(); }, std::chrono::seconds(60)))
      << "the answers piled up without bound";
  sender.join();
  // The server still answers the fixture's client after dropping the silent one.
  EXPECT_TRUE(Ask({{"op", "windows"}}).value("ok").toBool()) << "the other client is not answered";
}

TEST_F(AutomationTest, RequestsOfOneConnectionAreAnsweredInOrder) {
  // Three requests in one write; SendLine adds the final newline.
  client.SendLine(R"({"op":"set","window":"frmTest","control":"prbOne","property":"value","value":1})" "\n"
                  R"({"op":"explode"})" "\n"
                  R"({"op":"controls","window":"frmTest"})");
  auto first = client.ReadLine(std::chrono::seconds(10), Pump);
  auto second = client.ReadLine(std::chrono::seconds(10), Pump);
  auto third = client.ReadLine(std::chrono::seconds(10), Pump);
  ASSERT_TRUE(first && second && third);
  // A set answers with ok alone.
  EXPECT_EQ(*first, R"({"ok":true})");
  EXPECT_NE(second->find("unknown operation"), std::string::npos);
  // The listing shows value 1, so the set was applied before the later controls request.
  EXPECT_NE(third->find(R"("value":1)"), std::string::npos);
}

TEST_F(AutomationTest, AnEndlessLineIsRefusedAndItsConnectionClosed) {
  // 2 << 20 is 2 MiB with no newline until SendLine's last byte.
  std::string huge(2 << 20, 'x');
  std::thread sender([&] {
    try {
      client.SendLine(huge);
    } catch (...) {
      // The server may close before all of it is sent.
    }
  });
  auto answer = client.ReadLine(std::chrono::seconds(10), Pump);
  sender.join();
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->find("request line too long"), std::string::npos);
  // After the refusal the connection is closed and no further line comes.
  EXPECT_FALSE(client.ReadLine(std::chrono::seconds(10), Pump));
  EXPECT_TRUE(client.Closed());
}

TEST_F(AutomationTest, AMessageBoxOpenedByAClickIsAnsweredThroughTheChannel) {
  boxAnswer = std::nullopt;  // really show the boxes
  int result = 0;
  // MessageBoxA runs its own modal loop inside Click, so the click request is answered while the
  // box is still up.
  one->onClick = [&] { result = win::MessageBoxA(form->Handle(), "Remove it?", "Question", win::MB_YESNO | win::MB_ICONQUESTION); };
  QJsonObject click, windows, blocked, answer;
  Script([&](AutomationClient& c) {
    click = c.Ask({{"op", "click"}, {"window", "frmTest"}, {"control", "prbOne"}});
    windows = c.Ask({{"op", "windows"}});
    blocked = c.Ask({{"op", "click"}, {"window", "frmTest"}, {"control", "prbTwo"}});
    answer = c.Ask({{"op", "answer"}, {"button", "No"}});
  });
  EXPECT_TRUE(click.value("ok").toBool());
  EXPECT_TRUE(click.value("modal").toBool());
  // The box is listed last, after the form.
  QJsonObject box = windows.value("windows").toArray().last().toObject();
  EXPECT_EQ(box.value("class").toString(), "MessageBox");
  EXPECT_EQ(box.value("text").toString(), "Remove it?");
  EXPECT_EQ(box.value("caption").toString(), "Question");
  EXPECT_EQ(box.value("icon").toString(), "question");
  EXPECT_EQ(box.value("default").toString(), "Yes");
  // While the box is up, other controls cannot be clicked.
  EXPECT_EQ(blocked.value("error").toString(), "a message box is open");
  EXPECT_TRUE(answer.value("ok").toBool());
  // result is set only when MessageBoxA returns, which happens as this thread pumps after the
  // answer.
  EXPECT_TRUE(PumpUntil([&] { return result != 0; }));
  EXPECT_EQ(result, win::IDNO);
  EXPECT_EQ(two->clicks, 0);
  // Answering closed the box.
  EXPECT_TRUE(win::host::OpenMessageBoxes().empty());
}

TEST_F(AutomationTest, AModalFormOpenedByAClickIsDrivenThroughTheChannel) {
  auto* dialog = new TestForm("frmDialog");
  auto* ok = AddProbe(dialog, "prbOk", 0);
  // Setting the modal result ends ShowModal with mrOk.
  ok->onClick = [dialog] { dialog->SetModalResult(mrOk); };
  int result = -1;
  // ShowModal blocks inside Click until prbOk is clicked through the channel.
  one->onClick = [&] { result = dialog->ShowModal(); };
  QJsonObject click, windows, blocked, inside;
  Script([&](AutomationClient& c) {
    click = c.Ask({{"op", "click"}, {"window", "frmTest"}, {"control", "prbOne"}});
    windows = c.Ask({{"op", "windows"}});
    blocked = c.Ask({{"op", "click"}, {"window", "frmTest"}, {"control", "prbTwo"}});
    inside = c.Ask({{"op", "click"}, {"window", "frmDialog"}, {"control", "prbOk"}});
  });
  EXPECT_TRUE(click.value("modal").toBool());
  // The dialog is listed after frmTest and marked modal.
  EXPECT_TRUE(windows.value("windows").toArray()[1].toObject().value("modal").toBool());
  // A click on the form behind a modal dialog is refused, naming the dialog.
  EXPECT_EQ(blocked.value("error").toString(), "window frmDialog is modal");
  EXPECT_TRUE(inside.value("ok").toBool());
  // ShowModal returns only after the click inside the dialog, once this thread pumps again.
  EXPECT_TRUE(PumpUntil([&] { return result != -1; }));
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(two->clicks, 0);
}

}  // namespace
