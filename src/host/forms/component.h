#pragma once
// Components: name, Tag, owner and the components owned, in creation order (ownership order).
// The owner destroys what it owns, the last first; a component destroyed earlier leaves its
// owner's list.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/forms/object.h"

namespace forms {

// A component operation failed (a duplicate or invalid name, a class that cannot be cloned, ...).
class EComponentError : public win::Exception {
 public:
  using Exception::Exception;
};

// An operation that the object's state does not allow (a visible form made modal, ...).
class EInvalidOperation : public win::Exception {
 public:
  using Exception::Exception;
};

using TComponentState = unsigned;
constexpr TComponentState csLoading = 0x1;     // being built from the form's description
constexpr TComponentState csDestroying = 0x2;  // on its way out: fires no events any more

enum TOperation { opInsert, opRemove };

class TComponent : public TObject {
 public:
  // Joins the owner's list at its end. A component that a loading form owns directly is loading
  // too, until the form ends loading (the components those create are not).
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  const char* ClassName() const override { return "TComponent"; }

  const std::string& Name() const { return name_; }
  // A valid identifier or empty, unique among the owner's components (without regard to case);
  // otherwise EComponentError and nothing changes.
  virtual void SetName(const std::string& name);
  std::int32_t Tag() const { return tag_; }
  void SetTag(std::int32_t tag) { tag_ = tag; }

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
  // Index in the owner's list, -1 without owner.
  int ComponentIndex() const;
  // The owned component of that name (without regard to case), or null.
  TComponent* FindComponent(const std::string& name) const;
  // Moves a component from its owner (if any) to the end of this one's list.
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Destroys every owned component, the last first.
  void DestroyComponents();

  TComponentState ComponentState() const { return state_; }
  bool Loading() const { return (state_ & csLoading) != 0; }
  bool Destroying() const { return (state_ & csDestroying) != 0; }

  // Asks to be told (Notification with opRemove) when `component` is destroyed; both directions.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

 protected:
  // End of loading: clears csLoading. Overrides call the inherited one first.
  virtual void Loaded();
  // A component was inserted into or removed from this one's list, or one that this component
  // asked about is being destroyed.
  virtual void Notification(TComponent* component, TOperation operation);
  void BeforeDestruction() override;
  void SetLoadingState(bool loading);
  // Runs Loaded on every owned component that is loading, in ownership order.
  void LoadedOwned();

 private:
  std::string name_;
  std::int32_t tag_ = 0;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  // The owned components with names of plain ASCII, by name in lower case: a window of four cards
  // names a thousand clones, each checked against the names there are. Names that differ only in
  // case share a key; a component moved in from another owner may bring a name taken here.
  std::unordered_multimap<std::string, TComponent*> byName_;
  void IndexName(TComponent* component);
  void UnindexName(TComponent* component);
  std::vector<TComponent*> freeNotifies_;
  TComponentState state_ = 0;
  bool loadingRoot_ = false;  // the form whose description is being loaded
};

}  // namespace forms
