#include "host/win/profile_document.h"

#include <algorithm>
#include <utility>

#include "host/win/files_internal.h"
#include "host/win/names.h"

namespace win {
namespace {

using host::EqualNoCase;
using host::detail::FoldedName;

// Below this many lines a scan is cheaper than building the key table.
constexpr std::size_t kIndexedSectionLines = 32;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualNoCase(n, name); });
}

// The next line of the text and what follows it; CR-LF, LF and a lone CR each end a line.
std::string_view NextLine(std::string_view& text) {
  std::size_t end = text.find_first_of("\r\n");
  std::string_view line = text.substr(0, end);
  if (end == std::string_view::npos) {
    text = {};
  } else {
    text.remove_prefix(text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1);
  }
  return line;
}

}  // namespace

ProfileDocument::ProfileDocument(std::string_view text) {
  std::vector<Line>* target = &preamble_;
  while (!text.empty()) {
    std::string_view raw = NextLine(text);
    std::string_view content = Trim(raw);
    std::size_t close = content.rfind(']');
    if (content.starts_with('[') && close != std::string_view::npos) {
      // The name runs to the last ']' on the line, so a name that holds ']' reads back whole;
      // blanks inside the brackets do not belong to it.
      sections_.push_back({std::string(Trim(content.substr(1, close - 1))), std::string(raw), {}});
      target = &sections_.back().lines;
      continue;
    }
    Line line{std::string(raw), {}, {}, false};
    std::size_t equals = content.find('=');
    if (!content.starts_with(';') && !content.starts_with('[') && equals != std::string_view::npos &&
        !Trim(content.substr(0, equals)).empty()) {
      line.key = Trim(content.substr(0, equals));
      line.value = Trim(content.substr(equals + 1));
      line.isKey = true;
    }
    target->push_back(std::move(line));
  }
}

std::string ProfileDocument::Text() const {
  std::string out;
  for (const Line& line : preamble_) out.append(line.text).append("\r\n");
  for (const Section& section : sections_) {
    out.append(section.header).append("\r\n");
    for (const Line& line : section.lines) out.append(line.text).append("\r\n");
  }
  return out;
}

const ProfileDocument::Section* ProfileDocument::FindSection(std::string_view name) const {
  name = Trim(name);
  for (const Section& section : sections_) {
    if (EqualNoCase(section.name, name)) return &section;
  }
  return nullptr;
}

ProfileDocument::Section* ProfileDocument::FindSection(std::string_view name) {
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const ProfileDocument::Line* ProfileDocument::FindKey(const Section& section, std::string_view key) {
  if (section.lines.size() < kIndexedSectionLines) {
    for (const Line& line : section.lines) {
      if (line.isKey && EqualNoCase(line.key, key)) return &line;
    }
    return nullptr;
  }
  if (!section.indexed) {
    section.keyIndex.clear();
    for (std::size_t i = 0; i < section.lines.size(); ++i) {
      // The first line of a name wins: later duplicates stay invisible, as to a scan.
      if (section.lines[i].isKey) section.keyIndex.try_emplace(FoldedName(section.lines[i].key), i);
    }
    section.indexed = true;
  }
  auto hit = section.keyIndex.find(FoldedName(key));
  return hit == section.keyIndex.end() ? nullptr : &section.lines[hit->second];
}

const std::string* ProfileDocument::Value(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  if (!found) return nullptr;
  const Line* line = FindKey(*found, Trim(key));
  return line ? &line->value : nullptr;
}

std::vector<std::string> ProfileDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const Section& section : sections_) {
    if (!Contains(names, section.name)) names.push_back(section.name);
  }
  return names;
}

std::vector<std::string> ProfileDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  if (const Section* found = FindSection(section)) {
    for (const Line& line : found->lines) {
      if (line.isKey && !Contains(names, line.key)) names.push_back(line.key);
    }
  }
  return names;
}

bool ProfileDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

bool ProfileDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  // Names and value are held as a reader finds them: without blanks around them.
  section = Trim(section);
  key = Trim(key);
  value = Trim(value);
  Line written{std::string(key) + "=" + std::string(value), std::string(key), std::string(value), true};
  Section* found = FindSection(section);
  if (!found) {
    // A new section goes to the end, set off from what precedes it by a blank line.
    std::vector<Line>& last = sections_.empty() ? preamble_ : sections_.back().lines;
    bool startsFile = sections_.empty() && preamble_.empty();
    if (!startsFile && (last.empty() || !Trim(last.back().text).empty())) last.push_back({});
    sections_.push_back({std::string(section), "[" + std::string(section) + "]", {std::move(written)}});
    return true;
  }
  if (Line* line = const_cast<Line*>(FindKey(*found, key))) {
    if (line->value == value) return false;
    // The key keeps the spelling it has in the file.
    line->value = value;
    line->text = line->key + "=" + line->value;
    return true;
  }
  // A new key follows the section's last non-blank line, ahead of the blank lines that part it
  // from the next section.
  auto end = found->lines.end();
  while (end != found->lines.begin() && Trim(std::prev(end)->text).empty()) --end;
  const auto at = static_cast<std::size_t>(end - found->lines.begin());
  found->lines.insert(end, std::move(written));
  // Only blank lines follow the new key, so every key keeps its place in the table: the new key
  // joins it instead of the table being built again at the next write (a save writes hundreds).
  if (found->indexed) found->keyIndex.emplace(FoldedName(key), at);
  return true;
}

bool ProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  std::size_t removed = 0;
  for (Section& s : sections_) {
    if (!EqualNoCase(s.name, section)) continue;
    removed += std::erase_if(s.lines, [&](const Line& line) { return line.isKey && EqualNoCase(line.key, key); });
    s.indexed = false;
  }
  return removed > 0;
}

bool ProfileDocument::EraseSection(std::string_view section) {
  section = Trim(section);
  return std::erase_if(sections_, [&](const Section& s) { return EqualNoCase(s.name, section); }) > 0;
}

}  // namespace win
