/*
 * Keeps each component's place in an ownership tree and its name index, and tells components about
 * each other's removal. Constructing a component adds it to its owner's list and index. Destroying
 * it first tells its free-notification partners, then destroys what it owns, then leaves its
 * owner. FindComponent looks a name up in the lowercase index and scans the list when the name has
 * non-ASCII bytes or its key is shared. The loading flag passes from a loading root to the
 * components it owns directly and is cleared through LoadedOwned.
 */
#include "host/forms/component.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>

#include "host/win/names.h"

namespace forms {
namespace {

// The first byte must be a letter or '_', and every byte a letter, digit or '_': "_a1" passes,
// "1a" and "a-b" fail.
bool IsValidIdent(const std::string& s) {
  if (s.empty()) return false;
  auto first = static_cast<unsigned char>(s[0]);
  if (!(std::isalpha(first) || first == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u == '_';
  });
}

// The key of a name in an owner's index: plain ASCII in lower case; nullopt for a name with other
// bytes (no such name matches a name of plain ASCII without regard to case, which folds no letter
// beyond ASCII into it).
std::optional<std::string> NameKey(const std::string& name) {
  // "Button1" gives "button1"; any byte of 0x80 or above gives nullopt, so such a name is never
  // indexed.
  std::string key = name;
  for (char& c : key) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return std::nullopt;
    if (u >= 'A' && u <= 'Z') c = static_cast<char>(u + ('a' - 'A'));
  }
  return key;
}

}  // namespace

void TComponent::IndexName(TComponent* component) {
  // Empty and non-ASCII names stay out of byName_; FindComponent reaches those only through its
  // list scan.
  if (component->name_.empty()) return;
  if (auto key = NameKey(component->name_)) byName_.emplace(std::move(*key), component);
}

void TComponent::UnindexName(TComponent* component) {
  if (component->name_.empty()) return;
  auto key = NameKey(component->name_);
  if (!key) return;
  // Names differing only in case share a key, so only this component's own entry is erased.
  auto [first, last] = byName_.equal_range(*key);
  for (auto it = first; it != last; ++it) {
    if (it->second == component) {
      byName_.erase(it);
      return;
    }
  }
}

void TObject::Free() {
  // Sets csDestroying before any destructor runs, so Click and Resize fire nothing during
  // teardown.
  BeforeDestruction();
  delete this;
}

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) {
    owner->InsertComponent(this);
    if (owner->loadingRoot_) state_ |= csLoading;
  }
}

TComponent::~TComponent() {
  state_ |= csDestroying;
  // Those that asked to be told about this one forget it.
  auto notifies = freeNotifies_;
  freeNotifies_.clear();
  for (TComponent* c : notifies) {
    c->freeNotifies_.erase(std::remove(c->freeNotifies_.begin(), c->freeNotifies_.end(), this), c->freeNotifies_.end());
    c->Notification(this, opRemove);
  }
  // Owned components go before this leaves its owner, the last created first.
  DestroyComponents();
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::BeforeDestruction() { state_ |= csDestroying; }

void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  // Both checks throw before name_ changes. Renaming "Edit1" to "EDIT1" passes because the match
  // found is this component.
  if (!name.empty() && !IsValidIdent(name)) throw EComponentError("\"" + name + "\" is not a valid component name");
  if (!name.empty() && owner_ != nullptr) {
    TComponent* other = owner_->FindComponent(name);
    if (other != nullptr && other != this) throw EComponentError("A component named " + name + " already exists");
  }
  if (owner_ != nullptr) owner_->UnindexName(this);
  name_ = name;
  if (owner_ != nullptr) owner_->IndexName(this);
}

int TComponent::ComponentIndex() const {
  if (owner_ == nullptr) return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  // A non-ASCII name (nullopt) or a key held by several components falls through to the scan,
  // where the earliest in the list wins.
  if (auto key = NameKey(name)) {
    auto [first, last] = byName_.equal_range(*key);
    if (first == last) return nullptr;
    if (std::next(first) == last) return first->second;
    // Several of one name (moved in from other owners): the first in the list, as always.
  }
  for (TComponent* c : components_) {
    if (win::host::EqualNoCase(c->name_, name)) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component->owner_ == this) return;
  // Leaving the old owner first keeps a component in one owner's list and index at a time.
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  IndexName(component);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  UnindexName(component);
  component->owner_ = nullptr;
  // An owner that is being destroyed hears no opRemove for its own children.
  if (!Destroying()) Notification(component, opRemove);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    // Removing before Free clears owner_, so the child's destructor does not search this list
    // again.
    RemoveComponent(last);
    last->Free();
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  // The entry goes on both lists, so whichever of the two is destroyed first removes itself from
  // the other.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
    freeNotifies_.push_back(component);
  }
  if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
      component->freeNotifies_.end()) {
    component->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (component == nullptr) return;
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component), freeNotifies_.end());
  component->freeNotifies_.erase(std::remove(component->freeNotifies_.begin(), component->freeNotifies_.end(), this),
                                 component->freeNotifies_.end());
}

void TComponent::Loaded() { state_ &= ~csLoading; }

void TComponent::Notification(TComponent* component, TOperation operation) {
  (void)component;
  (void)operation;
}

void TComponent::SetLoadingState(bool loading) {
  loadingRoot_ = loading;
  if (loading) {
    state_ |= csLoading;
  } else {
    state_ &= ~csLoading;
  }
}

void TComponent::LoadedOwned() {
  loadingRoot_ = false;
  // A Loaded override may create further components; visit a copy of the list as it stands.
  auto list = components_;
  for (TComponent* c : list) {
    if (c->Loading()) c->Loaded();
  }
}

}  // namespace forms
