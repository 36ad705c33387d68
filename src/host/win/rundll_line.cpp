/*
 * Checks the DLL runner's command line and finds the module it names. ParseRunDllLine splits the
 * line at its first comma and at the first blank after that. It checks the module name with
 * IsPlainFileName and the entry name with IsIdentifier, and through Refuse it hands back the
 * reason for a refusal. FindSystemModule checks the name again on its own and accepts only a
 * regular file that sits directly in the mapped system directory.
 */
#include "host/win/rundll_line.h"

#include <algorithm>

#include "host/win/paths.h"

namespace win::host {
namespace {

bool IsIdentifier(std::string_view name) {
  // Only ASCII counts: "_Run2" passes, while "2Run", "Run-A" and non-ASCII letters are refused.
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return !name.empty() && letter(name[0]) &&
         std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || digit(c); });
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The bytes are taken as unsigned, so bytes above 0x7F pass instead of comparing as negative and
  // failing the c <= ' ' test.
  return std::none_of(name.begin(), name.end(), [](unsigned char c) {
    return c <= ' ' || c == 0x7F || c == '\\' || c == '/' || c == ':';
  });
}

std::optional<RunDllLine> Refuse(std::string* error, std::string why) {
  // error may be null; the caller then gets none with no reason.
  if (error) *error = std::move(why);
  return std::nullopt;
}

}  // namespace

std::optional<RunDllLine> ParseRunDllLine(std::string_view line, std::string* error) {
  std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return Refuse(error, "no comma between module and entry");
  std::string_view module = line.substr(0, comma);
  if (module.empty()) return Refuse(error, "no module name before the comma");
  if (!IsPlainFileName(module)) return Refuse(error, "module name \"" + std::string(module) + "\" is not a plain file name");
  std::string_view rest = line.substr(comma + 1);
  // Only the first blank ends the entry: "x.dll,Run  a" gives the arguments " a", keeping the
  // second blank, and a line with no blank gives empty arguments.
  std::size_t end = rest.find(' ');
  std::string_view entry = rest.substr(0, end);
  if (entry.empty()) return Refuse(error, "no entry name after the comma");
  if (!IsIdentifier(entry)) return Refuse(error, "entry name \"" + std::string(entry) + "\" is not a plain identifier");
  std::string_view arguments = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return RunDllLine{std::string(module), std::string(entry), std::string(arguments)};
}

std::optional<std::filesystem::path> FindSystemModule(std::string_view module) {
  if (!IsPlainFileName(module)) return std::nullopt;
  std::filesystem::path path = MapPath(SystemDirectory() + "\\" + std::string(module));
  // The error_code overload turns a filesystem failure into "not a regular file" instead of
  // throwing.
  std::error_code ec;
  // A plain name cannot leave the folder; the check keeps it so whatever the mapping does.
  if (path.parent_path() != MapPath(SystemDirectory()) || !std::filesystem::is_regular_file(path, ec)) {
    return std::nullopt;
  }
  return path;
}

}  // namespace win::host
