#include "vorn5mw_table.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "number_text.h"

namespace discon::turbine {

namespace {

constexpr double kMinTipSpeedRatio = 2.5;
constexpr double kMaxTipSpeedRatio = 11.0;
constexpr double kMinPitch = -2.0;
constexpr double kMaxPitch = 26.0;
constexpr double kTipSpeedRatioStep = 0.25;
constexpr double kPitchStep = 0.5;

// c[i][j] multiplies T_i(x) T_j(y), x from the tip-speed ratio and y from the pitch.
constexpr std::array<std::array<double, 6>, 6> kCoefficients{{
    {-3.6410479624e-01, -9.3307797509e-01, -2.2519286733e-01, 4.8113090814e-02, -9.6366636912e-03, -5.9321878651e-03},
    {-6.8685585557e-01, -1.1445095647e+00, -2.4686864208e-01, 5.6962187004e-02, -1.7581200105e-02, -7.6939186404e-03},
    {-2.5910643103e-01, -2.1424334699e-01, -7.8683419397e-02, 7.5394462880e-03, -8.1211789688e-03, -6.7949155858e-04},
    {-1.2507774957e-02, -3.1074440197e-02, -1.7431770097e-02, 5.5640472582e-04, -3.5542806354e-04, 3.0623764614e-03},
    {2.1356923034e-03, -1.3062489075e-02, 9.1683897259e-03, -2.5040433086e-03, 2.3622636402e-03, 1.2736537880e-03},
    {-2.1626844136e-03, 6.7613708749e-03, -1.9696940779e-03, -3.3437854587e-04, 9.3851610383e-04, -1.1817446891e-03},
}};

std::array<double, 6> chebyshev(double t)
{
    std::array<double, 6> values{};
    values[0] = 1.0;
    values[1] = t;
    for (std::size_t n = 2; n < values.size(); ++n) {
        values[n] = 2.0 * t * values[n - 1] - values[n - 2];
    }
    return values;
}

std::string axisLine(double first, double step, int count, int decimals)
{
    std::string line;
    for (int i = 0; i < count; ++i) {
        line += (i == 0 ? "" : " ") + formatFixed(first + step * i, decimals);
    }
    return line + "\n";
}

}  // namespace

double vorn5mwPowerCoefficient(double tipSpeedRatio, double pitchDegrees)
{
    const double lambda = std::clamp(tipSpeedRatio, kMinTipSpeedRatio, kMaxTipSpeedRatio);
    const double beta = std::clamp(pitchDegrees, kMinPitch, kMaxPitch);
    const double x = 2.0 * (lambda - kMinTipSpeedRatio) / (kMaxTipSpeedRatio - kMinTipSpeedRatio) - 1.0;
    const double y = 2.0 * (beta - kMinPitch) / (kMaxPitch - kMinPitch) - 1.0;
    const std::array<double, 6> tx = chebyshev(x);
    const std::array<double, 6> ty = chebyshev(y);
    double cp = 0.0;
    for (std::size_t i = 0; i < tx.size(); ++i) {
        for (std::size_t j = 0; j < ty.size(); ++j) {
            cp += kCoefficients[i][j] * tx[i] * ty[j];
        }
    }
    return cp;
}

std::string vorn5mwTableText()
{
    const int pitchCount = static_cast<int>((kMaxPitch - kMinPitch) / kPitchStep) + 1;
    const int ratioCount = static_cast<int>((kMaxTipSpeedRatio - kMinTipSpeedRatio) / kTipSpeedRatioStep) + 1;
    std::string text = "# Rotor performance table of the VORN 5MW reference rotor\n"
                       "# Tabulated from the published Chebyshev fit of its power coefficient by the program\n"
                       "# discon-vorn5mw-table (tools/turbine/vorn5mw_table.cpp); do not edit, regenerate.\n"
                       "\n";
    text += "# Pitch angle vector, " + std::to_string(pitchCount) + " entries - x axis (matrix columns) (deg)\n";
    text += axisLine(kMinPitch, kPitchStep, pitchCount, 1);
    text += "# TSR vector, " + std::to_string(ratioCount) + " entries - y axis (matrix rows) (-)\n";
    text += axisLine(kMinTipSpeedRatio, kTipSpeedRatioStep, ratioCount, 2);
    text += "# Wind speed vector - z axis (m/s)\n11.4\n\n";
    for (const bool torque : {false, true}) {
        text += torque ? "\n# Torque coefficient (-)\n\n" : "# Power coefficient (-)\n\n";
        for (int row = 0; row < ratioCount; ++row) {
            const double lambda = kMinTipSpeedRatio + kTipSpeedRatioStep * row;
            for (int column = 0; column < pitchCount; ++column) {
                const double cp = vorn5mwPowerCoefficient(lambda, kMinPitch + kPitchStep * column);
                text += (column == 0 ? "" : " ") + formatFixed(torque ? cp / lambda : cp, 7);
            }
            text += "\n";
        }
    }
    return text;
}

}  // namespace discon::turbine
