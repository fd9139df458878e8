#include "parameters/parameter_lookup.h"

namespace discon {

// Placeholder until lookup and binding land: every parameter reads as missing.
std::string bannerText;

const std::array<ParameterBinding, 23> parameterBindings{};

NumberScan scanNumber(std::string_view /*text*/) { return {}; }
bool hasParameter(const ParameterStore& /*store*/, std::string_view /*key*/) { return false; }
double getParameter(const ParameterStore& /*store*/, std::string_view /*key*/) { return -1.0; }
bool hasParameter(std::string_view key) { return hasParameter(parameterStore, key); }
double getParameter(std::string_view key) { return getParameter(parameterStore, key); }

void bindParameters(const ParameterStore& /*store*/, ControllerParameters& parameters)
{
    double* fields = &parameters.kp;
    for (int i = 0; i < 23; ++i) {
        fields[i] = -1.0;
    }
}

void bindParameters() { bindParameters(parameterStore, controllerParameters); }

}  // namespace discon
