#pragma once
// The settings file: every window keeps the state of its named components, one key per
// component, in a section named by the window's caption and a suffix (empty for the window's
// automatic section, a blank and a name for a named setting). The component names are therefore
// part of the stored format.
//
// Stored kinds, the first that applies: fader (position), check box (checked), panel (visible;
// bar graphs and level meters are panels), edit (text), page control (active page index), speed
// button (down), combo box (item index). Other components are not stored.
//
// Tag mask: 0 selects every named component; any other mask selects a component when
// (Tag AND mask) = mask.
//
// Geometry keys, after the components: "Top", "Left", "Width", "Height", "Hints".
//
// The file format cannot hold every section name: a line break would split the section's header
// line, and a character outside Windows-1252 (the file's code page) would turn into '?' and meet
// another setting's section. Both operations refuse such a name before anything is read or
// written, with EIniFileException "Der Name kann nicht als Abschnitt in <file> stehen: ...". A ']'
// is held: a section name runs to the last ']' of its line.
#include <cstdint>
#include <string>

#include "host/forms/form.h"

namespace settings {

inline constexpr const char* kSettingsFileName = "Zeltomix.ini";

// Reads the selected components and, with `geometry`, the window's position, size and tooltip
// flag. A missing file, section or key, or a value that is no number, leaves the component as it
// is (a page control goes to its first page). Pending events are handled after each component.
// What setting a value sets off comes from the control: a check box runs OnClick only when its
// state changes, a speed button runs OnClick after every set (also to up), a fader runs OnChange
// after every set, a panel runs nothing. Errors end the load where it stands: the fader's range
// error, the page list's index error for a page index outside the pages.
void LoadFormState(forms::TCustomForm* window, const std::string& fileName, const std::string& suffix,
                   std::int32_t tagMask, bool geometry);

// Writes the selected components and, with `geometry`, the geometry keys, all in one replace of
// the file at the end (inside a TSettingsSession: at the session's Commit). A refused write raises EIniFileException "nach <file> kann nicht
// geschrieben werden" and leaves the file as it was, none of the window's keys written. A page
// control without an active page ends the save with the silent abort, nothing written.
void SaveFormState(forms::TCustomForm* window, const std::string& fileName, const std::string& suffix,
                   std::int32_t tagMask, bool geometry);

}  // namespace settings
