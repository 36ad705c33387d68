#pragma once
// Small types that several standard controls share, and the parsing of the values that the
// automation channel hands to AutomationSet.
#include <charconv>
#include <optional>
#include <string>

namespace forms {

// Horizontal placement of a caption (labels, panels) or of a check box's text.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Vertical placement of a label's text.
enum TTextLayout { tlTop, tlCenter, tlBottom };

namespace host {

inline std::optional<bool> ParseBool(const std::string& value) {
  if (value == "true" || value == "1") return true;
  if (value == "false" || value == "0") return false;
  return std::nullopt;
}

inline std::optional<int> ParseInt(const std::string& value) {
  int result = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, result);
  if (ec != std::errc() || ptr != end || value.empty()) return std::nullopt;
  return result;
}

}  // namespace host
}  // namespace forms
