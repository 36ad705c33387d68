#pragma once
// A profile (INI) file parsed into its lines, in file order. Section and key names match without
// regard to case and keep their spelling; blanks around a name (also inside a section's brackets)
// and around a value do not belong to it. Lines that are neither a section header nor a key
// (comments, blank lines, garbage) are kept as they were and never match anything.
//
// Duplicates, as the original platform treats them: only the first section of a name is looked
// into, and within it the first key of a name; later ones are kept but invisible to reads.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace win {

class ProfileDocument {
 public:
  ProfileDocument() = default;
  // Parses UTF-8 text; CR-LF, LF and a lone CR each end a line, and the last line needs none.
  explicit ProfileDocument(std::string_view text);
  // The document as UTF-8 text with CR-LF line ends (empty for an empty document).
  std::string Text() const;

  // The value as it stands in the file (quotes included), or null when the key is missing.
  const std::string* Value(std::string_view section, std::string_view key) const;
  std::vector<std::string> SectionNames() const;                    // each name once, file order
  std::vector<std::string> KeyNames(std::string_view section) const;  // each key once, file order
  bool HasSection(std::string_view section) const;

  // The changes answer whether the document changed.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);  // every line of the key
  bool EraseSection(std::string_view section);                     // every section of the name

 private:
  struct Line {
    std::string text;  // the line as read or written
    std::string key;   // for a key line: the name before '=', trimmed
    std::string value; // for a key line: the text after '=', trimmed
    bool isKey = false;
  };
  struct Section {
    std::string name;
    std::string header;
    std::vector<Line> lines;
    // Folded key name -> index of the first line of that key. A window's load reads some hundred
    // keys of one section; the table spares it a scan of the section per key. Built at the first
    // lookup in a long section, dropped whenever lines are inserted or removed.
    mutable std::unordered_map<std::u32string, std::size_t> keyIndex{};
    mutable bool indexed = false;
  };

  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  // The first line of the key in the section, or null. The key is trimmed already.
  static const Line* FindKey(const Section& section, std::string_view key);

  std::vector<Line> preamble_;  // lines before the first section
  std::vector<Section> sections_;
};

}  // namespace win
