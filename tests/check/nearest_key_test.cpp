/*
 * Pins the two pieces behind the checker's key suggestions: the edit distance between two strings,
 * and the choice of one known key, with a stated reason, for a key that is not known. Each test
 * walks a table of cases and compares the results field by field. The last test also passes a
 * predicate telling which keys the file already gives, since that can change the choice. The
 * functions are called directly, so no parameter file is read.
 */
#include "nearest_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace discon {
namespace {

TEST(NearestKey, EditDistanceCountsTranspositionsAsOneEdit)
{
    struct Case {
        const char* a;
        const char* b;
        std::size_t distance;
    };
    // Swapping two neighbours costs one edit, so "kp" to "pk" is 1 and not 2. "ca" to "abc" is 3:
    // a swapped pair may not be edited again, otherwise swapping to "ac" and inserting "b" between
    // would give 2.
    const Case cases[] = {
        {"", "", 0},
        {"abc", "", 3},
        {"kp", "kp", 0},
        {"kp", "pk", 1},
        {"theta_fine", "theta_fien", 1},
        {"abcd", "acbd", 1},
        {"abc", "abxc", 1},
        {"Ti", "Tix", 1},
        {"a_1_5", "b_2_5", 2},
        {"ca", "abc", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        // The distance must not depend on which string comes first, so each pair is measured both
        // ways.
        EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(NearestKey, SuggestsTheKeyMostLikelyMeant)
{
    struct Case {
        const char* unknown;
        const char* nearest;  // "" when nothing is close
        const char* reason;
    };
    // The reasons have an order: "Omega_g_Rated" is also a single edit from "Omega_g_rated", yet
    // letter case is the reason expected.
    const Case cases[] = {
        {"parameter.cpc.KP", "Parameter.CPC.kp", "letter case"},
        {"Parameter.CPC.Omega_g_rate", "Parameter.CPC.Omega_g_rated", "one edit"},
        {"Parameter.CPC.Omega_g_Rated", "Parameter.CPC.Omega_g_rated", "letter case"},
        {"Parameter.VSC.P_a_rtaed", "Parameter.VSC.P_a_rated", "one edit"},
        {"Parameter.VSC.Omega_g_1to15", "Parameter.VSC.Omega_g_1To1_5", "one edit"},
        {"Parameter.VSC.Omega_g1To15", "Parameter.VSC.Omega_g_1To1_5", "two edits"},
        {"Parameter.VSC.Omega_g_rated", "Parameter.CPC.Omega_g_rated", "two edits"},
        {"Parameter.Filter.T63", "Parameter.Filter.FilterGenSpeed.T63", "same last component"},
        {"T63", "Parameter.Filter.FilterGenSpeed.T63", "same last component"},
        {"Parameter.CPC.GS.TI", "Parameter.CPC.GS.Ti", "letter case"},
        {"Parameter.CPC.GS.thetas", "Parameter.CPC.GS.theta", "one edit"},
        {"Parameter.VSC.M_g_ratemax", "Parameter.VSC.M_g_rate_max", "one edit"},
        {"Parameter.CPC.pitch.theta_rate_max", "", ""},
        {"Parameter.CPC.gain", "", ""},
        {"Parameter.VSC.M_g", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unknown);
        const auto near = nearestKey(c.unknown);
        if (*c.nearest == '\0') {
            EXPECT_FALSE(near.has_value()) << near->key;
        } else {
            // ASSERT leaves the test here when there is no suggestion, so the lines below never
            // dereference an empty optional.
            ASSERT_TRUE(near.has_value());
            EXPECT_EQ(near->key, c.nearest);
            EXPECT_EQ(near->reason, c.reason);
        }
    }
}

TEST(NearestKey, PrefersKeysTheFileDoesNotSet)
{
    // The keys are copied into a vector that the predicate owns, because the array behind an
    // initializer_list does not outlive the expression that makes it. The views themselves point
    // at string literals, which last for the whole run.
    const auto setKeys = [](std::initializer_list<std::string_view> keys) {
        const std::vector<std::string_view> list(keys);
        return KeyIsSet(
            [list](std::string_view key) { return std::find(list.begin(), list.end(), key) != list.end(); });
    };
    struct Case {
        const char* unknown;
        KeyIsSet isSet;
        const char* nearest;
        const char* reason;
        bool alreadySet;
    };
    const Case cases[] = {
        // One edit from the set Parameter.VSC.k, two from the unset Parameter.CPC.kp.
        {"Parameter.VSC.kp", setKeys({"Parameter.VSC.k"}), "Parameter.CPC.kp", "two edits", false},
        {"Parameter.VSC.kp", {}, "Parameter.VSC.k", "one edit", false},
        // The set key still comes out when no unset key is close.
        {"Parameter.VSC.kp", setKeys({"Parameter.VSC.k", "Parameter.CPC.kp"}), "Parameter.VSC.k", "one edit", true},
        // Letter case outweighs the preference: Parameter.CPC.Ti, unset, is only two edits away.
        {"parameter.cpc.KP", setKeys({"Parameter.CPC.kp"}), "Parameter.CPC.kp", "letter case", true},
        // An unset key with the same last component beats a set key two edits away.
        {"Parameter.CPC.T63", {}, "Parameter.CPC.Ti", "two edits", false},
        {"Parameter.CPC.T63", setKeys({"Parameter.CPC.Ti"}), "Parameter.Filter.FilterGenSpeed.T63",
         "same last component", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unknown);
        const auto near = nearestKey(c.unknown, c.isSet);
        if (*c.nearest == '\0') {
            EXPECT_FALSE(near.has_value()) << near->key;
        } else {
            ASSERT_TRUE(near.has_value());
            EXPECT_EQ(near->key, c.nearest);
            EXPECT_EQ(near->reason, c.reason);
            EXPECT_EQ(near->alreadySet, c.alreadySet);
        }
    }
}

}  // namespace
}  // namespace discon
