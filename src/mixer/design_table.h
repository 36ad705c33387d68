#pragma once
// A window's design as data: one row per component, in creation order, giving its class, name,
// parent, place, Tag, captions and further properties, as the window's layout table reads.
// BuildDesign creates the rows in order between the form's BeginLoading and EndLoading:
//
//   const mixer::TDesignRow design[] = {
//       //  member       name            parent       left top width height  tag  captions (German, English)
//       Row(pnChecks,    "pnChecks",     "",          {0, 396, 323, 47},     -1,  {}, Aligned(forms::alClient)),
//       Row(chkPeakMeter,"chkPeakMeter", "pnChecks",  {8, 8, 97, 17},        -1,  {" &Peak Meter", " &Peak Meter"},
//           Checked),
//       Row<forms::TLabel>("", "pnMeters", {60, 3, 12, 13}, 0, {"0"}, SmallFont),
//   };
//   mixer::BuildDesign(this, design);
//
// A row with a member fills that member with the component it creates. The further properties
// are a callable taking the component as its own class; it runs after name, parent, bounds, Tag
// and captions are set, so it may change any of them (alignment, font, handlers, ...).
#include <functional>
#include <span>
#include <string>

#include "host/forms/form.h"

namespace mixer {

// left, top, width, height
struct TPlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The shown text and, for a bilingual control, the English text that is stored with it (a control
// with an English text is bilingual). The German text of a bilingual control is the shown one, set
// last as the description sets it. An empty shown text leaves the caption alone.
struct TCaptions {
  TCaptions() = default;
  TCaptions(std::string shownText, std::string englishText = {})  // NOLINT: a table cell converts
      : shown(std::move(shownText)), english(std::move(englishText)) {}
  std::string shown;
  std::string english;
};

struct TDesignRow {
  std::function<forms::TComponent*(forms::TComponent* owner)> create;
  std::string name;    // empty: an unnamed component (not in the settings file, never cloned)
  std::string parent;  // the parent's name; empty: the form itself. Ignored for non-controls.
  TPlace place;
  int tag = 0;
  TCaptions captions;
  std::function<void(forms::TComponent*)> properties;
};

// Creates each row's component owned by the form, in order. A parent that names no windowed
// control created before raises EComponentError naming the row.
void BuildDesign(forms::TCustomForm* form, std::span<const TDesignRow> rows);

namespace detail {
template <typename T, typename F>
std::function<void(forms::TComponent*)> Typed(F properties) {
  if constexpr (std::is_same_v<F, std::nullptr_t>) {
    return {};
  } else {
    return [properties](forms::TComponent* component) { properties(static_cast<T*>(component)); };
  }
}
}  // namespace detail

// A row whose component fills a member of the window.
template <typename T, typename F = std::nullptr_t>
TDesignRow Row(T*& member, const char* name, const char* parent, TPlace place, int tag = 0, TCaptions captions = {},
               F properties = nullptr) {
  return TDesignRow{[&member](forms::TComponent* owner) { return member = new T(owner); },
                    name,
                    parent,
                    place,
                    tag,
                    captions,
                    detail::Typed<T>(properties)};
}

// A row whose component no member names (guide lines, scale labels, ...).
template <typename T, typename F = std::nullptr_t>
TDesignRow Row(const char* name, const char* parent, TPlace place, int tag = 0, TCaptions captions = {},
               F properties = nullptr) {
  return TDesignRow{[](forms::TComponent* owner) -> forms::TComponent* { return new T(owner); },
                    name,
                    parent,
                    place,
                    tag,
                    captions,
                    detail::Typed<T>(properties)};
}

}  // namespace mixer
