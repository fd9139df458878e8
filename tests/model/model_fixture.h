#pragma once

#include <gtest/gtest.h>

#include "model/model.h"
#include "model/model_records.h"
#include "parameters/controller_parameters.h"

namespace discon_test {

// Parameters of the worked example of the integrator: filter on, T63 0.25, fixed rated torque.
inline discon::ControllerParameters workedExampleParameters()
{
    discon::ControllerParameters p{};
    p.Enable = 1.0;
    p.T63 = 0.25;
    p.Mode = 0.0;
    p.k = 0.02;
    p.theta_fine = 0.01;
    p.Omega_g_1To1_5 = 70.0;
    p.Omega_g_1_5To2 = 90.0;
    p.Omega_g_2To2_5 = 110.0;
    p.Omega_g_2_5To3 = 120.0;
    p.M_g_min = 0.0;
    p.M_g_max = 450.0;
    p.Omega_g_rated = 120.0;
    p.kp = 0.01;
    p.Ti = 5.0;
    p.theta_min = 0.0;
    p.theta_max = 1.5;
    return p;
}

// Resets the process-wide model and sets the parameters directly, as a binding would.
class ModelTest : public ::testing::Test {
protected:
    void initialize(const discon::ControllerParameters& parameters)
    {
        discon::controllerParameters = parameters;
        discon::modelInitialize();
    }
    void step(double generatorSpeed, double bladePitch)
    {
        discon::modelInputs.generatorSpeed = generatorSpeed;
        discon::modelInputs.bladePitch = bladePitch;
        discon::modelStep();
    }
    void TearDown() override { discon::controllerParameters = discon::ControllerParameters{}; }
};

}  // namespace discon_test
