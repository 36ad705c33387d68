#pragma once
// A list of strings as list boxes and combo boxes hold their items. Lookups ignore case; a sorted
// list keeps its items in order without regard to case. The owning control watches the changes
// through the protected hooks.
#include <string>
#include <vector>

#include "host/forms/object.h"

namespace forms {

// An index outside a list (of pages, of controls).
class EListError : public win::Exception {
 public:
  using Exception::Exception;
};
// An index outside a list of strings.
class EStringListError : public win::Exception {
 public:
  using Exception::Exception;
};
// The runtime library's message for an index past the end of a list.
std::string ListIndexErrorText(int index);
// Orders two texts without regard to case (negative, zero, positive).
int CompareText(const std::string& a, const std::string& b);
// True when the caption underlines the letter or digit `key` (upper case): an '&' stands before
// it ("&&" is a plain '&'). Letters match without regard to case.
bool IsAccel(WORD key, const std::string& caption);

class TStrings : public TObject {
 public:
  const char* ClassName() const override { return "TStrings"; }

  int Count() const { return static_cast<int>(items_.size()); }
  // EStringListError for an index outside the list.
  const std::string& Strings(int index) const;
  void SetStrings(int index, const std::string& text);
  // Appends, or inserts at its place in a sorted list; answers the new item's index.
  int Add(const std::string& text);
  void AddStrings(const std::vector<std::string>& texts);
  // Inserts at `index` (0 to Count); a sorted list keeps the place given, as the platform's list
  // controls do.
  void Insert(int index, const std::string& text);
  void Delete(int index);
  void Clear();
  // The first item equal to `text` without regard to case, or -1.
  int IndexOf(const std::string& text) const;
  void Assign(const std::vector<std::string>& texts);
  const std::vector<std::string>& ToVector() const { return items_; }

  bool Sorted() const { return sorted_; }
  // Sorting an unsorted list orders its items at once.
  void SetSorted(bool sorted);

 protected:
  // After the list changed: one item inserted, one deleted, one replaced, or everything replaced.
  virtual void Inserted(int index) { (void)index; }
  virtual void Deleted(int index) { (void)index; }
  virtual void Replaced(int index) { (void)index; }
  virtual void Reset() {}

 private:
  void CheckIndex(int index) const;
  std::vector<std::string> items_;
  bool sorted_ = false;
};

}  // namespace forms
