#pragma once
// Text as a JSON string, for the card service's status (`vcard status --json`). Everything the
// status carries goes through here: names, descriptions, and messages that come from the audio
// server, which may hold line breaks or other control characters.
#include <string>
#include <string_view>

namespace vcard {

// `text` in double quotes, with quotes, backslashes and every control character escaped, so that
// the result is a valid JSON string whatever the text holds. Other bytes pass as they are.
std::string JsonString(std::string_view text);

}  // namespace vcard
