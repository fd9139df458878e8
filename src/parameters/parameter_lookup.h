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

void bindParameters(const ParameterStore& store, ControllerParameters& parameters);
void bindParameters();  // the process-wide store and record; also sets bannerText

}  // namespace discon
