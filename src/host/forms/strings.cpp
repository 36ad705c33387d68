/*
 * Holds the helpers for case-insensitive text and accelerators, and TStrings, a vector of texts.
 * TStrings reports each change to subclasses through Inserted, Deleted, Replaced or Reset. Sorted
 * lists order with CompareText and keep equal texts in arrival order. Bad indexes throw
 * EStringListError.
 */
#include "host/forms/strings.h"

#include <QString>

#include <algorithm>
#include <cctype>

#include "host/win/names.h"

namespace forms {

std::string ListIndexErrorText(int index) {
  return "Listenindex \xC3\xBC" "berschreitet das Maximum (" + std::to_string(index) + ")";
}

int CompareText(const std::string& a, const std::string& b) { return win::host::CompareNoCase(a, b); }

bool IsAccel(WORD key, const std::string& caption) {
  // Stops before the last character, so a trailing '&' marks nothing. The first single '&'
  // decides: in "A&&B&c" the "&&" is skipped and 'C' is compared with `key`.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    const char next = caption[i + 1];
    if (next == '&') {
      ++i;  // a plain '&'
      continue;
    }
    return std::toupper(static_cast<unsigned char>(next)) == key;
  }
  return false;
}

void TStrings::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(ListIndexErrorText(index));
}

const std::string& TStrings::Strings(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)];
}

void TStrings::SetStrings(int index, const std::string& text) {
  CheckIndex(index);
  if (sorted_) {
    // A sorted list takes the new text at its place, like deleting and adding.
    Delete(index);
    Add(text);
    return;
  }
  items_[static_cast<size_t>(index)] = text;
  Replaced(index);
}

int TStrings::Add(const std::string& text) {
  int index = Count();
  if (sorted_) {
    // After the equal ones, so that equal texts keep the order in which they came.
    auto it = std::upper_bound(items_.begin(), items_.end(), text,
                               [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    index = static_cast<int>(it - items_.begin());
  }
  items_.insert(items_.begin() + index, text);
  Inserted(index);
  return index;
}

void TStrings::AddStrings(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) Add(t);
}

void TStrings::Insert(int index, const std::string& text) {
  // Count itself is allowed and appends. The given place is kept even in a sorted list.
  if (index < 0 || index > Count()) throw EStringListError(ListIndexErrorText(index));
  items_.insert(items_.begin() + index, text);
  Inserted(index);
}

void TStrings::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  Deleted(index);
}

void TStrings::Clear() {
  // Clearing an empty list calls no Reset.
  if (items_.empty()) return;
  items_.clear();
  Reset();
}

int TStrings::IndexOf(const std::string& text) const {
  // A linear scan, even in a sorted list.
  for (int i = 0; i < Count(); ++i) {
    if (CompareText(items_[static_cast<size_t>(i)], text) == 0) return i;
  }
  return -1;
}

void TStrings::Assign(const std::vector<std::string>& texts) {
  items_ = texts;
  if (sorted_) {
    // A stable sort, so equal texts keep their given order. The whole change is reported by one
    // Reset.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  }
  Reset();
}

void TStrings::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  sorted_ = sorted;
  // Switching sorting on reorders through Assign, so subclasses see a Reset. Switching it off
  // keeps the current order.
  if (sorted_) Assign(std::vector<std::string>(items_));
}

}  // namespace forms
