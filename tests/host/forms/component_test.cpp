// The component model: names, ownership order, loading, destruction.
#include "forms_fixture.h"

namespace {

using namespace forms;

// Records Loaded calls and destruction in a shared log.
class Probe : public TComponent {
 public:
  Probe(TComponent* owner, std::string label, std::vector<std::string>* log)
      : TComponent(owner), label_(std::move(label)), log_(log) {}
  ~Probe() override { log_->push_back("destroy " + label_); }
  const char* ClassName() const override { return "TProbe"; }
  bool loadingAtLoaded = false;

 protected:
  void Loaded() override {
    loadingAtLoaded = Loading();
    TComponent::Loaded();
    log_->push_back("loaded " + label_);
  }

 private:
  std::string label_;
  std::vector<std::string>* log_;
};

class LoadingForm : public TForm {
 public:
  LoadingForm(std::vector<std::string>* log) : TForm(nullptr) {
    BeginLoading();
    a = new Probe(this, "a", log);
    b = new Probe(this, "b", log);
    inner = new Probe(a, "inner", log);  // owned by a component, not by the form
    OnCreate = [log](TObject*) { log->push_back("create"); };
    EndLoading();
  }
  Probe* a;
  Probe* b;
  Probe* inner;
};

class ComponentTest : public zelto::test::FormsTest {};

TEST_F(ComponentTest, OwnershipOrderIndexAndLookupWithoutRegardToCase) {
  std::vector<std::string> log;
  TComponent owner(nullptr);
  auto* a = new Probe(&owner, "a", &log);
  auto* b = new Probe(&owner, "b", &log);
  a->SetName("chkPeakMeter");
  b->SetName("Slider1");
  b->SetTag(-1);
  ASSERT_EQ(owner.ComponentCount(), 2);
  EXPECT_EQ(owner.Components(0), a);
  EXPECT_EQ(owner.Components(1), b);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_EQ(owner.FindComponent("CHKPEAKMETER"), a);
  EXPECT_EQ(owner.FindComponent("nothing"), nullptr);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_EQ(b->Tag(), -1);
  EXPECT_STREQ(a->ClassName(), "TProbe");
}

TEST_F(ComponentTest, BadNamesAreRefusedAndChangeNothing) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Panel1");
  struct Case {
    const char* name;
  } cases[] = {{"panel1"}, {"1Panel"}, {"Panel 2"}, {"Pänel"}};
  for (const Case& c : cases) {
    EXPECT_THROW(b->SetName(c.name), EComponentError) << c.name;
    EXPECT_EQ(b->Name(), "") << c.name;
  }
  b->SetName("_Panel2");
  a->SetName("");  // unnamed is always allowed
  b->SetName("Panel1");
  EXPECT_EQ(b->Name(), "Panel1");
}

TEST_F(ComponentTest, OwnerDestroysTheLastFirstAndEarlyDestructionLeavesTheList) {
  std::vector<std::string> log;
  auto* owner = new TComponent(nullptr);
  new Probe(owner, "a", &log);
  auto* b = new Probe(owner, "b", &log);
  new Probe(owner, "c", &log);
  new Probe(b, "b.child", &log);
  b->Free();
  EXPECT_EQ(owner->ComponentCount(), 2);
  owner->Free();
  // A component's own destructor runs before it destroys what it owns.
  EXPECT_EQ(log, (std::vector<std::string>{"destroy b", "destroy b.child", "destroy c", "destroy a"}));
}

TEST_F(ComponentTest, InsertComponentMovesBetweenOwners) {
  TComponent first(nullptr), second(nullptr);
  auto* c = new TComponent(&first);
  second.InsertComponent(c);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(c->Owner(), &second);
  EXPECT_EQ(second.Components(0), c);
}

// Lookup by name follows every way a name comes, goes or changes owner.
TEST_F(ComponentTest, LookupFollowsRenamesRemovalAndMoves) {
  TComponent owner(nullptr), other(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Fader1");
  b->SetName("Fader2");
  a->SetName("Gain1");  // the old name is free again
  EXPECT_EQ(owner.FindComponent("fader1"), nullptr);
  EXPECT_EQ(owner.FindComponent("GAIN1"), a);
  b->SetName("Fader1");
  EXPECT_EQ(owner.FindComponent("FADER1"), b);
  a->SetName("gain1");  // a change of case only
  EXPECT_EQ(owner.FindComponent("Gain1"), a);
  EXPECT_THROW(b->SetName("GAIN1"), EComponentError);
  EXPECT_EQ(owner.FindComponent("fader1"), b);
  b->SetName("");
  EXPECT_EQ(owner.FindComponent("Fader1"), nullptr);
  // A component moved in may bring a name taken here: the first in the list is found, and the
  // other once that one has gone.
  auto* c = new TComponent(&other);
  c->SetName("Gain1");
  EXPECT_EQ(other.FindComponent("gain1"), c);
  owner.InsertComponent(c);
  EXPECT_EQ(other.FindComponent("gain1"), nullptr);
  EXPECT_EQ(owner.FindComponent("GAIN1"), a);
  a->Free();
  EXPECT_EQ(owner.FindComponent("gain1"), c);
  owner.RemoveComponent(c);
  EXPECT_EQ(owner.FindComponent("gain1"), nullptr);
  delete c;
  // Names beyond ASCII never match a name of plain ASCII.
  EXPECT_EQ(owner.FindComponent("Fäder1"), nullptr);
}

TEST_F(ComponentTest, EndLoadingRunsLoadedInOwnershipOrderThenOnCreate) {
  std::vector<std::string> log;
  auto* f = new LoadingForm(&log);
  EXPECT_EQ(log, (std::vector<std::string>{"loaded a", "loaded b", "create"}));
  EXPECT_TRUE(f->a->loadingAtLoaded);
  EXPECT_FALSE(f->a->Loading());
  EXPECT_FALSE(f->Loading());
  // Only the form's own components are loaded from its description.
  EXPECT_FALSE(f->inner->Loading());
  f->Free();
}

TEST_F(ComponentTest, FreeNotificationTellsAboutDestruction) {
  struct Watcher : TComponent {
    using TComponent::TComponent;
    TComponent* gone = nullptr;
    void Notification(TComponent* c, TOperation op) override {
      if (op == opRemove) gone = c;
    }
  };
  Watcher w(nullptr);
  auto* other = new TComponent(nullptr);
  w.FreeNotification(other);
  other->Free();
  EXPECT_EQ(w.gone, other);
}

}  // namespace
