/*
 * Checks the way from parameter text to a usable controller record. Number texts are scanned, the
 * first element of a key's list is looked up, the bindings copy those values into the record, and
 * the range rule then judges the record together with the store it came from. The store is needed
 * at that last step because a missing key binds -1, which the record alone cannot tell from a
 * written -1. The banner text is checked here as well.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "discon_version.h"
#include "parameters/controller_parameters.h"
#include "parameters/parameter_file_fixture.h"
#include "parameters/parameter_lookup.h"

namespace {

using discon::ControllerParameters;
using discon::ParameterStore;
using discon::scanNumber;
using discon_test::ParameterFileTest;

// The length says how many characters the number took, leading white space included, and a length
// of 0 with value 0 means that no number was found.
TEST(NumberRule, ValueAndLength)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double value;
        std::size_t length;
    };
    // The scan takes the longest prefix that is a number. In "1.5D2" the D works as an exponent
    // mark, giving 150 over 5 characters, while "1e+" has no exponent digits and so ends after the
    // 1. "0x10" is read as the 0 before the x, and the six blanks before 42 bring the length to 8.
    // Exponents too large for a double give infinity or zero, but their digits still count.
    const Case cases[] = {
        {"5", 5.0, 1},
        {"5.", 5.0, 2},
        {".5", 0.5, 2},
        {"-0.25", -0.25, 5},
        {"+7", 7.0, 2},
        {" \t\n\v\f\r42", 42.0, 8},
        {"1.5D2", 150.0, 5},
        {"2d-1", 0.2, 4},
        {"-.5E+2", -50.0, 6},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {"1dx", 1.0, 1},
        {"3,5", 3.0, 1},
        {"12abc", 12.0, 2},
        {"0.1", 0.1, 3},
        {"2.2250738585072011e-308", 2.2250738585072011e-308, 23},
        {"0x10", 0.0, 1},
        {"inf", 0.0, 0},
        {"nan", 0.0, 0},
        {".", 0.0, 0},
        {"-", 0.0, 0},
        {"+.e5", 0.0, 0},
        {"abc", 0.0, 0},
        {"", 0.0, 0},
        {"- 5", 0.0, 0},
        {"1e400", inf, 5},
        {"-1e400", -inf, 6},
        {"123456789e99999999999999999999", inf, 30},
        {"4.9e-324", std::numeric_limits<double>::denorm_min(), 8},
        {"1e-400", 0.0, 6},
        {"0.0000000000001e-99999999999", 0.0, 28},
    };
    for (const Case& c : cases) {
        const discon::NumberScan scan = scanNumber(c.text);
        EXPECT_EQ(scan.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(scan.length, c.length) << '"' << c.text << '"';
    }
    // Zero and negative zero compare equal, so the table above cannot see the sign of an
    // underflowed result; the sign bit can.
    EXPECT_TRUE(std::signbit(scanNumber("-1e-400").value));
    EXPECT_TRUE(std::signbit(scanNumber("-0").value));
    EXPECT_FALSE(std::signbit(scanNumber("1e-400").value));
}

TEST(ParameterLookup, FirstElementOrMinusOne)
{
    // An empty list and a list holding one empty text are different cases: the first counts as no
    // parameter and yields -1, the second is present and scans to 0.
    const ParameterStore store = {
        {"Several", {"2.5", "7"}}, {"Quoted", {"3"}},    {"Empty", {}},  {"EmptyText", {""}},
        {"Word", {"abc"}},         {"Glued", {"12abc"}}, {"Key", {"9"}},
    };
    struct Case {
        const char* key;
        bool has;
        double value;
    };
    // The last row differs from the stored "Key" only in case, which shows that lookup is
    // case-sensitive.
    const Case cases[] = {
        {"Several", true, 2.5}, {"Quoted", true, 3.0}, {"Empty", false, -1.0},  {"EmptyText", true, 0.0},
        {"Word", true, 0.0},    {"Glued", true, 12.0}, {"Absent", false, -1.0}, {"key", false, -1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(discon::hasParameter(store, c.key), c.has) << c.key;
        EXPECT_EQ(discon::getParameter(store, c.key), c.value) << c.key;
    }
}

// Every binding writes its own field, in record order.
TEST(ParameterBinding, OneFieldPerKeyInRecordOrder)
{
    // Each binding writes its own index through its member pointer, and the record is then read
    // back as a plain array. If bindings 0 and 1 were swapped, element 0 would hold 1; if two
    // bindings shared a field, the later index would overwrite the earlier one.
    ControllerParameters parameters{};
    for (std::size_t i = 0; i < discon::parameterBindings.size(); ++i) {
        parameters.*discon::parameterBindings[i].field = static_cast<double>(i);
    }
    std::array<double, 23> fields{};
    // Guards the raw copy: a field added to the record, or padding in it, stops the build here
    // instead of shifting the comparison.
    static_assert(sizeof(fields) == sizeof(parameters));
    std::memcpy(fields.data(), &parameters, sizeof(parameters));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i], static_cast<double>(i)) << discon::parameterBindings[i].key;
    }
    // Binding 2 is the one the control law can do without, so an empty store lacks 22 of the 23
    // parameters.
    EXPECT_FALSE(discon::isRequiredByControlLaw(discon::parameterBindings[2]));
    EXPECT_EQ(discon::missingControlLawParameters({}).size(), 22U);
}

// The example file binds the reference turbine's values, each into the field of its name.
TEST_F(ParameterFileTest, ExampleFileBindsTheReferenceTurbine)
{
    // The output must be the "Reading" line alone, which rules out a missing file and badly
    // formatted lines. The test stops here otherwise, as the values below would then say nothing
    // about the binding.
    ASSERT_EQ(readCaptured(DISCON_EXAMPLES_DIR "/vorn5mw.in"),
              "Reading parameter file:" DISCON_EXAMPLES_DIR "/vorn5mw.in\n");
    EXPECT_EQ(result_, 0);
    ControllerParameters p{};
    discon::bindParameters(store_, p);
    EXPECT_EQ(p.kp, 0.01882681);
    EXPECT_EQ(p.Ti, 2.333333);
    EXPECT_EQ(p.theta_K, 0.10999651376696935);
    EXPECT_EQ(p.Omega_g_rated, 122.9096);
    EXPECT_EQ(p.theta_max, 1.570796);
    EXPECT_EQ(p.theta_min, 0.0);
    EXPECT_EQ(p.k, 2.332287);
    EXPECT_EQ(p.theta_fine, 0.01745329);
    EXPECT_EQ(p.Mode, 1.0);
    EXPECT_EQ(p.M_g_rated, 43093.55);
    EXPECT_EQ(p.M_g_max, 47402.91);
    EXPECT_EQ(p.M_g_min, 0.0);
    EXPECT_EQ(p.P_a_rated, 5296610.0);
    EXPECT_EQ(p.Omega_g_1To1_5, 70.16224);
    EXPECT_EQ(p.Omega_g_1_5To2, 91.21091);
    EXPECT_EQ(p.Omega_g_2_5To3, 121.6805);
    EXPECT_EQ(p.a_1_5, 921.8302);
    EXPECT_EQ(p.b_1_5, -64677.67);
    EXPECT_EQ(p.a_2_5, 3935.036);
    EXPECT_EQ(p.b_2_5, -435288.3);
    EXPECT_EQ(p.Omega_g_2To2_5, 119.0138);
    EXPECT_EQ(p.Enable, 1.0);
    EXPECT_EQ(p.T63, 0.6366198);
    EXPECT_TRUE(discon::missingControlLawParameters(store_).empty());
}

TEST_F(ParameterFileTest, BindingFollowsTheStore)
{
    // Each line takes a different route to its field. Only the first element counts, so "1 2"
    // binds 1 and the matrix binds 5. A blank value is an empty list and binds -1, whereas '' is
    // an empty text and binds 0. Spaces inside a key are dropped, but its case matters, so the
    // lower-case key leaves P_a_rated at -1.
    read("Parameter.CPC.kp = 1 2\n"
         "Parameter.CPC.Ti = '4'\n"
         "Parameter.CPC.theta_max = [5 6; 7 8]\n"
         "Parameter.VSC.k =   \n"
         "Parameter.VSC.Mode = ''\n"
         "Parameter.VSC.M_g_max = 1.5D2\n"
         "Parameter . VSC . M_g_min = 3\n"
         "parameter.vsc.p_a_rated = 9\n"
         "Parameter.VSC.a_1_5 = -1\n");
    ControllerParameters p{};
    discon::bindParameters(store_, p);
    EXPECT_EQ(p.kp, 1.0);
    EXPECT_EQ(p.Ti, 4.0);
    EXPECT_EQ(p.theta_max, 5.0);
    EXPECT_EQ(p.k, -1.0);
    EXPECT_EQ(p.Mode, 0.0);
    EXPECT_EQ(p.M_g_max, 150.0);
    EXPECT_EQ(p.M_g_min, 3.0);
    EXPECT_EQ(p.P_a_rated, -1.0);
    // A written -1 gives the same field value as the absent T63 below.
    EXPECT_EQ(p.a_1_5, -1.0);
    EXPECT_EQ(p.T63, -1.0);
}

TEST_F(ParameterFileTest, MissingFileBindsMinusOneAndSetsTheBanner)
{
    readCaptured("/nonexistent/discon/params.in");
    ControllerParameters p{};
    discon::bindParameters(store_, p);
    std::array<double, 23> fields{};
    std::memcpy(fields.data(), &p, sizeof(p));
    for (const double field : fields) {
        EXPECT_EQ(field, -1.0);
    }

    // The call without arguments works on the program-wide record, so that record is saved and put
    // back for the tests that follow. The banner is emptied first, so that a text left by an
    // earlier call cannot satisfy the check.
    const ControllerParameters saved = discon::controllerParameters;
    discon::bannerText.clear();
    discon::bindParameters();
    discon::controllerParameters = saved;
    EXPECT_EQ(discon::bannerText, discon::makeBannerText());
}

// A store that sets every bound key to a plain, usable value, with some keys rewritten or left out.
ParameterStore usableStore(std::initializer_list<std::pair<const char*, const char*>> rewritten,
                           std::initializer_list<const char*> absent = {})
{
    ParameterStore store;
    for (const discon::ParameterBinding& binding : discon::parameterBindings) {
        // The value 1 also stands for Enable, so the filter is on unless a case rewrites or
        // removes that key.
        store[binding.key] = {"1"};
    }
    for (const auto& [key, value] : rewritten) {
        store[key] = {value};
    }
    // Removal comes last, so a key named in both lists ends up absent. Each name must be a bound
    // or rewritten key, because erasing needs an iterator to an existing element.
    for (const char* key : absent) {
        store.erase(store.find(key));
    }
    return store;
}

// Keeps the order in which the problems are reported, which the multi-problem case relies on.
std::vector<std::string> rangeProblemTexts(const ParameterStore& store, const ControllerParameters& p)
{
    std::vector<std::string> texts;
    for (const discon::RangeProblem& problem : discon::outOfRangeParameters(store, p)) {
        texts.push_back(discon::describeRangeProblem(problem));
    }
    return texts;
}

TEST(RangeRule, RefusesWhatTheLawCannotWorkWith)
{
    const char* const ti = "Parameter.CPC.Ti";
    const char* const t63 = "Parameter.Filter.FilterGenSpeed.T63";
    const char* const enable = "Parameter.Filter.FilterGenSpeed.Omega_g.Enable";
    struct Case {
        const char* name;
        ParameterStore store;
        std::vector<std::string> problems;
    };
    // Ti must be positive whenever it is written, while T63 must be so only with the filter on,
    // and Enable counts as on above 0.5: 0.51 refuses a negative T63, 0.5 accepts a zero one. A
    // value breaking two rules is reported once, as not finite. Removed keys bind -1 and are still
    // not refused, unlike a Ti written as -1. Gains of odd sign and crossed limits pass, since the
    // rule does not compare parameters with each other.
    const Case cases[] = {
        {"usable", usableStore({}), {}},
        {"overflow", usableStore({{"Parameter.VSC.k", "1e400"}}), {"Parameter.VSC.k = inf (not finite)"}},
        {"negative overflow", usableStore({{"Parameter.CPC.kp", "-1d999"}}), {"Parameter.CPC.kp = -inf (not finite)"}},
        {"Ti zero", usableStore({{ti, "0"}}), {"Parameter.CPC.Ti = 0 (must be positive)"}},
        {"Ti negative zero", usableStore({{ti, "-0"}}), {"Parameter.CPC.Ti = -0 (must be positive)"}},
        {"Ti negative", usableStore({{ti, "-0.5"}}), {"Parameter.CPC.Ti = -0.5 (must be positive)"}},
        {"Ti written as -1", usableStore({{ti, "-1"}}), {"Parameter.CPC.Ti = -1 (must be positive)"}},
        {"Ti a word", usableStore({{ti, "abc"}}), {"Parameter.CPC.Ti = 0 (must be positive)"}},
        {"Ti infinite once", usableStore({{ti, "-1e400"}}), {"Parameter.CPC.Ti = -inf (not finite)"}},
        {"Ti tiny", usableStore({{ti, "4.9e-324"}}), {}},
        {"T63 zero, filter on",
         usableStore({{t63, "0"}}),
         {"Parameter.Filter.FilterGenSpeed.T63 = 0 (must be positive while the filter is enabled)"}},
        {"T63 negative, filter on",
         usableStore({{t63, "-0.6366198"}, {enable, "0.51"}}),
         {"Parameter.Filter.FilterGenSpeed.T63 = -0.6366198 (must be positive while the filter is enabled)"}},
        {"T63 zero, Enable 0.5", usableStore({{t63, "0"}, {enable, "0.5"}}), {}},
        {"T63 zero, Enable 0", usableStore({{t63, "0"}, {enable, "0"}}), {}},
        {"T63 zero, Enable missing", usableStore({{t63, "0"}}, {enable}), {}},
        {"T63 infinite, filter off",
         usableStore({{t63, "1e400"}, {enable, "0"}}),
         {"Parameter.Filter.FilterGenSpeed.T63 = inf (not finite)"}},
        {"theta_K infinite", usableStore({{"Parameter.CPC.theta_K", "1e400"}}), {}},
        {"missing keys are not values", usableStore({}, {ti, t63, "Parameter.VSC.k"}), {}},
        {"negative gains and crossed limits",
         usableStore({{"Parameter.CPC.kp", "-3"},
                      {"Parameter.VSC.k", "-2"},
                      {"Parameter.CPC.theta_min", "2"},
                      {"Parameter.CPC.theta_max", "-2"},
                      {"Parameter.VSC.M_g_min", "5e4"},
                      {"Parameter.VSC.M_g_max", "0"},
                      {"Parameter.VSC.Omega_g_1To1_5", "200"}}),
         {}},
        {"several, in binding order",
         usableStore({{t63, "0"}, {"Parameter.VSC.b_2_5", "-1e999"}, {ti, "0"}, {"Parameter.CPC.kp", "1e309"}}),
         {"Parameter.CPC.kp = inf (not finite)", "Parameter.CPC.Ti = 0 (must be positive)",
          "Parameter.VSC.b_2_5 = -inf (not finite)",
          "Parameter.Filter.FilterGenSpeed.T63 = 0 (must be positive while the filter is enabled)"}},
    };
    for (const Case& c : cases) {
        ControllerParameters p{};
        // The record must be bound from the same store that is passed to the check, since the
        // store tells which of its fields were really set.
        discon::bindParameters(c.store, p);
        EXPECT_EQ(rangeProblemTexts(c.store, p), c.problems) << c.name;
    }

    ParameterStore emptyTi = usableStore({});
    emptyTi[ti] = {};
    ControllerParameters p{};
    discon::bindParameters(emptyTi, p);
    EXPECT_EQ(p.Ti, -1.0);
    EXPECT_TRUE(rangeProblemTexts(emptyTi, p).empty()) << "an empty list binds -1 as a missing key does";
}

// The number rule yields no NaN, but the record can hold one (and the checker asks about any record).
TEST(RangeRule, NaNIsNotFiniteAndThetaKIsNeverRefused)
{
    // The record is altered after binding while the store still holds every key, so the values
    // below are judged as if they had been written.
    const ParameterStore store = usableStore({});
    ControllerParameters p{};
    discon::bindParameters(store, p);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    p.Ti = nan;
    p.Enable = -nan;
    p.T63 = 0.0;
    p.theta_K = nan;
    const std::vector<discon::RangeProblem> problems = discon::outOfRangeParameters(store, p);
    // The elements are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(problems.size(), 2U);
    EXPECT_EQ(problems[0].key, "Parameter.CPC.Ti");
    EXPECT_TRUE(std::isnan(problems[0].value));
    EXPECT_EQ(discon::describeRangeProblem(problems[0]), "Parameter.CPC.Ti = nan (not finite)");
    EXPECT_EQ(discon::describeRangeProblem(problems[1]),
              "Parameter.Filter.FilterGenSpeed.Omega_g.Enable = nan (not finite)")
        << "a NaN Enable turns the filter off, so T63 = 0 is not refused";
}

TEST(RangeRule, ValuesReadAsWritten)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The text is the shortest that reads back as the same double, so 0.6366198 comes out without
    // trailing digits of its binary approximation. Whole numbers carry no decimal point, and the
    // sign of a NaN is dropped.
    EXPECT_EQ(discon::shortestNumberText(0.6366198), "0.6366198");
    EXPECT_EQ(discon::shortestNumberText(-64677.67), "-64677.67");
    EXPECT_EQ(discon::shortestNumberText(1e-300), "1e-300");
    EXPECT_EQ(discon::shortestNumberText(5296610.0), "5296610");
    EXPECT_EQ(discon::shortestNumberText(-inf), "-inf");
    EXPECT_EQ(discon::shortestNumberText(-std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(Banner, FourBoxedLinesOf63)
{
    const std::string banner = discon::makeBannerText();
    // Four lines of 63 characters, each with a two-character CR LF, make 4 * 65 = 260, so the
    // lines start at 0, 65, 130 and 195.
    ASSERT_EQ(banner.size(), 260U);
    const std::string rule(63, '*');
    EXPECT_EQ(banner.substr(0, 65), rule + "\r\n");
    EXPECT_EQ(banner.substr(65, 65), "* Baseline controller for the VORN 5MW reference wind turbine *\r\n");
    const std::string third = banner.substr(130, 65);
    EXPECT_EQ(third.substr(0, 2), "* ");
    // Offset 61 is the last blank before the closing asterisk at 62, followed by CR LF at 63 and
    // 64.
    EXPECT_EQ(third.substr(61, 4), " *\r\n");
    // The blank after the version makes the match end there, so a longer version with the same
    // beginning would fail.
    EXPECT_NE(third.find("discon " DISCON_VERSION_STRING " "), std::string::npos);
    EXPECT_EQ(banner.substr(195, 65), rule + "\r\n");
}

}  // namespace
