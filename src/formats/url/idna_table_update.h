#pragma once
// ICU 72 (Debian 12) carries the IDNA mapping table of Unicode 15.0. The
// tables of Unicode 16.0 onward, which the URL Standard's tests follow, changed
// the status of a few characters that ICU 72 already knows; this applies those
// changes ahead of ICU.

#include <string>
#include <string_view>

namespace tarvox::url {

// `domain` is well-formed UTF-8. Each character whose newer status is "mapped"
// becomes its mapping and each "ignored" one is dropped; everything else is
// left for ICU. (U+1806, now valid, is the one change this cannot express: ICU
// still refuses it.)
std::string apply_newer_idna_mappings(std::string_view domain);

}  // namespace tarvox::url
