#include "nearest_key.h"

#include <algorithm>
#include <vector>

#include "parameters/law_extensions.h"
#include "parameters/parameter_lookup.h"

namespace discon {

namespace {

// Changes only ASCII letters; other bytes pass through, whatever the locale.
std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The keys a file may set: the bound keys in binding order, then the law's optional keys.
const std::vector<std::string_view>& knownKeys()
{
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> all;
        all.reserve(parameterBindings.size() + lawExtensionKeys.size());
        for (const ParameterBinding& binding : parameterBindings) {
            all.emplace_back(binding.key);
        }
        all.insert(all.end(), lawExtensionKeys.begin(), lawExtensionKeys.end());
        return all;
    }();
    return keys;
}

std::string_view lastComponent(std::string_view key)
{
    const auto dot = key.rfind('.');
    return dot == std::string_view::npos ? key : key.substr(dot + 1);
}

// The closest candidate within two edits, else the only bound candidate with the same last component.
std::optional<NearKey> nearestAmong(std::string_view unknown, const std::function<bool(std::string_view)>& candidate)
{
    const std::string lowerUnknown = lowerCase(unknown);
    std::string_view closest;
    std::size_t closestDistance = 3;
    for (const std::string_view key : knownKeys()) {
        if (!candidate(key)) {
            continue;
        }
        const std::string lowerKey = lowerCase(key);
        // The distance is at least the difference in length: a long key is never compared cell by cell.
        const std::size_t lengthDifference = lowerUnknown.size() > lowerKey.size()
                                                 ? lowerUnknown.size() - lowerKey.size()
                                                 : lowerKey.size() - lowerUnknown.size();
        if (lengthDifference >= closestDistance) {
            continue;
        }
        const std::size_t distance = editDistance(lowerUnknown, lowerKey);
        if (distance < closestDistance) {
            closestDistance = distance;
            closest = key;
        }
    }
    if (!closest.empty()) {
        return NearKey{std::string(closest), closestDistance == 1 ? "one edit" : "two edits", false};
    }

    const std::string lowerLast = lowerCase(lastComponent(unknown));
    // The optional keys share their last components with bound keys, and a file usually leaves them unset: a last
    // component alone says too little to point at one of them.
    std::string_view sameLast;
    for (const ParameterBinding& binding : parameterBindings) {
        const std::string_view key = binding.key;
        if (candidate(key) && lowerCase(lastComponent(key)) == lowerLast) {
            if (!sameLast.empty()) {
                return std::nullopt;
            }
            sameLast = key;
        }
    }
    if (!sameLast.empty()) {
        return NearKey{std::string(sameLast), "same last component", false};
    }
    return std::nullopt;
}

}  // namespace

// Cell j of row i is the distance between the first i characters of a and the first j of b. For
// "ab" and "ba" the transposition step gives 1, where substitutions alone would give 2.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // Three rows suffice: a transposition looks two rows back.
    std::vector<std::size_t> previous2(m + 1), previous(m + 1), current(m + 1);
    for (std::size_t j = 0; j <= m; ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], previous2[j - 2] + 1);
            }
        }
        // Rotates the rows: previous2 takes row i - 1, previous takes row i, and current gets an
        // old row to overwrite. The result is therefore in previous after the loop.
        std::swap(previous2, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

std::optional<NearKey> nearestKey(std::string_view unknown, const KeyIsSet& isSet)
{
    const auto set = [&](std::string_view key) { return isSet && isSet(key); };
    const std::string lowerUnknown = lowerCase(unknown);
    for (const std::string_view key : knownKeys()) {
        if (lowerCase(key) == lowerUnknown) {
            return NearKey{std::string(key), "letter case", set(key)};
        }
    }
    if (auto near = nearestAmong(unknown, [&](std::string_view key) { return !set(key); })) {
        return near;
    }
    auto near = nearestAmong(unknown, set);
    if (near) {
        near->alreadySet = true;
    }
    return near;
}

}  // namespace discon
