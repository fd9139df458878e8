#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace discon {

// Edit distance with adjacent transpositions counted as one edit (optimal string alignment).
std::size_t editDistance(std::string_view a, std::string_view b);

struct NearKey {
    std::string key;     // a bound key or one of the law's optional keys
    std::string reason;  // "letter case", "one edit", "two edits" or "same last component"
    bool alreadySet = false;
};

// Whether the file already gives a bound key its value.
using KeyIsSet = std::function<bool(std::string_view key)>;

// The known key (a bound key or one of the law's optional keys) an unknown key was most likely meant to be: one that
// differs only in letter case, else the closest within two edits (letter case ignored, the earlier key in binding order
// on a tie), else the only bound key with the same last component. Beyond letter case the keys the file does not set
// are searched first, since a misspelt key usually leaves its own key unset; only when none of them fits are the keys
// it sets searched. Nothing when none fits.
std::optional<NearKey> nearestKey(std::string_view unknown, const KeyIsSet& isSet = {});

}  // namespace discon
