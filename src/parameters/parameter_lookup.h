#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parameters/controller_parameters.h"
#include "parameters/parameter_file.h"

namespace discon {

// The number at the front of a value string, by the parameter number rule. length is the count of characters that
// made the number (leading whitespace included); 0 when the string does not begin with a number (value 0.0).
struct NumberScan {
    double value = 0.0;
    std::size_t length = 0;
};
NumberScan scanNumber(std::string_view text);

bool hasParameter(const ParameterStore& store, std::string_view key);
double getParameter(const ParameterStore& store, std::string_view key);
bool hasParameter(std::string_view key);    // the process-wide store
double getParameter(std::string_view key);  // the process-wide store

struct ParameterBinding {
    const char* key;
    double ControllerParameters::*field;
};
// The 23 bound keys, in binding (record) order.
extern const std::array<ParameterBinding, 23> parameterBindings;

// The banner set by every binding: four lines of 63 characters, each ending CR LF.
extern std::string bannerText;
std::string makeBannerText();

// All bound keys but theta_K are required: without a usable theta_K the law takes its default gain divisor.
bool isRequiredByControlLaw(const ParameterBinding& binding);
// Keys read by the control law that the store lacks or holds with an empty list, in binding order.
std::vector<std::string_view> missingControlLawParameters(const ParameterStore& store);

// A bound value that the control law cannot work with. key and why refer to static texts.
struct RangeProblem {
    std::string_view key;
    double value;
    std::string_view why;
};
// The values the controller refuses, in binding order: any value the law reads that is NaN or infinite, a Ti that
// is not positive, and a T63 that is not positive while the filter is enabled. A key the store lacks is left to
// missingControlLawParameters (its -1 is no value of the file), and theta_K is never refused (it has a default).
std::vector<RangeProblem> outOfRangeParameters(const ParameterStore& store, const ControllerParameters& parameters);
// "<key> = <value> (<why>)", the value in its shortest round-trip form ("inf", "nan", "-0.5").
std::string describeRangeProblem(const RangeProblem& problem);
// The shortest text that reads back as the same double; "inf", "-inf" and "nan" for the non-finite values.
std::string shortestNumberText(double value);

void bindParameters(const ParameterStore& store, ControllerParameters& parameters);
// The process-wide store into the process-wide record and the law's optional keys (law_extensions.h); also sets
// bannerText.
void bindParameters();

}  // namespace discon
