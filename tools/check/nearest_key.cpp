/*
 * Suggests a bound key for one that binds nothing. The first pass over the bindings compares whole
 * keys in lower case, by equality and then by edit distance; only when it finds nothing does a
 * second pass compare the parts after the last dot.
 */
#include "nearest_key.h"

#include <algorithm>
#include <vector>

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

std::string_view lastComponent(std::string_view key)
{
    const auto dot = key.rfind('.');
    return dot == std::string_view::npos ? key : key.substr(dot + 1);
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

std::optional<NearKey> nearestKey(std::string_view unknown)
{
    const std::string lowerUnknown = lowerCase(unknown);
    const char* closest = nullptr;
    // An exclusive bound: 3 admits distances 1 and 2. It shrinks with each better key, so on a tie
    // the earlier key stays.
    std::size_t closestDistance = 3;
    for (const ParameterBinding& binding : parameterBindings) {
        const std::string lowerKey = lowerCase(binding.key);
        if (lowerKey == lowerUnknown) {
            return NearKey{binding.key, "letter case"};
        }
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
            closest = binding.key;
        }
    }
    if (closest != nullptr) {
        return NearKey{closest, closestDistance == 1 ? "one edit" : "two edits"};
    }

    const std::string lowerLast = lowerCase(lastComponent(unknown));
    const char* sameLast = nullptr;
    for (const ParameterBinding& binding : parameterBindings) {
        if (lowerCase(lastComponent(binding.key)) == lowerLast) {
            // A second match makes the suggestion ambiguous, so none is given. "VSC.k" is ten
            // characters short of "Parameter.VSC.k" and can only be matched here, by "k".
            if (sameLast != nullptr) {
                return std::nullopt;
            }
            sameLast = binding.key;
        }
    }
    if (sameLast != nullptr) {
        return NearKey{sameLast, "same last component"};
    }
    return std::nullopt;
}

}  // namespace discon
