/*
 * Scans a few number texts and binds the example parameter file twice, first under the starting
 * locale and then with a decimal comma in the C++ global locale and, where the machine offers one,
 * in the C locale too, and compares the results. Both locales are process-wide state, so they are
 * put back before the comparison. A parser that followed the locale would stop at the point of
 * 0.25 and yield 0.
 */
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <string>

#include "parameters/controller_parameters.h"
#include "parameters/parameter_file_fixture.h"
#include "parameters/parameter_lookup.h"

namespace {

using discon::ControllerParameters;
using discon_test::ParameterFileTest;

class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The byte 3 groups digits by threes, so a stream with this facet writes the integer 1234567
    // as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

bool selectCommaLocale(const char* name)
{
    // A locale that can be selected need not use a comma, so its decimal point is checked as well.
    if (std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
        return true;
    }
    std::setlocale(LC_ALL, "C");
    return false;
}

// Selects a C locale with a decimal comma: an installed one, or one compiled into dir with localedef (needs no
// root). False when the machine has neither.
bool selectCommaLocale(const std::filesystem::path& dir)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (selectCommaLocale(name)) {
            return true;
        }
    }
    if (std::system("command -v localedef >/dev/null 2>&1") != 0) {
        return false;
    }
    std::filesystem::create_directories(dir);
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // The exit status is dropped because the selection below decides whether a usable locale came
    // out.
    static_cast<void>(std::system(command.c_str()));
    ::setenv("LOCPATH", dir.c_str(), 1);
    return selectCommaLocale("de_DE.UTF-8");
}

std::array<double, 23> fieldsOf(const ControllerParameters& parameters)
{
    std::array<double, 23> fields{};
    static_assert(sizeof(fields) == sizeof(parameters));
    std::memcpy(fields.data(), &parameters, sizeof(parameters));
    return fields;
}

// A host that runs with a decimal-comma locale must not change a single bound value.
TEST_F(ParameterFileTest, DecimalCommaLocaleChangesNoBoundValue)
{
    const char* texts[] = {"0.25", "-.5e+2", "1.5D2", "3,5", "122.9096", "2.2250738585072011e-308"};
    std::array<double, std::size(texts)> scannedBefore{};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        scannedBefore[i] = discon::scanNumber(texts[i]).value;
    }
    readCaptured(DISCON_EXAMPLES_DIR "/vorn5mw.in");
    ControllerParameters before{};
    discon::bindParameters(store_, before);

    const std::filesystem::path localeDir = path_.string() + ".locale";
    // The locale object owns the facet, so nothing deletes it here. A locale built from a facet
    // has no name, so making it global leaves the C locale alone, which is why that one is
    // selected separately.
    std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    const bool cLocale = selectCommaLocale(localeDir);
    if (!cLocale) {
        std::cout << "No decimal-comma C locale on this machine: checked the C++ global locale only\n";
    }

    // A reading keeps keys it does not mention, so without this a value from the first reading
    // could hide a loss in the second.
    store_.clear();
    readCaptured(DISCON_EXAMPLES_DIR "/vorn5mw.in");
    ControllerParameters after{};
    discon::bindParameters(store_, after);
    std::array<double, std::size(texts)> scannedAfter{};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        scannedAfter[i] = discon::scanNumber(texts[i]).value;
    }

    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    ::unsetenv("LOCPATH");
    std::error_code ignored;
    std::filesystem::remove_all(localeDir, ignored);

    EXPECT_EQ(fieldsOf(after), fieldsOf(before));
    EXPECT_EQ(scannedAfter, scannedBefore);
    EXPECT_EQ(after.Omega_g_rated, 122.9096);
}

}  // namespace
