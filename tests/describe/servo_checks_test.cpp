/*
 * Applies one small change at a time to a fresh model and compares the full text servoDynWarnings
 * returns, file and position prefix included. The table pairs a change with the one warning it
 * must raise, or with an empty text where it must raise none. Because the model is rebuilt for
 * every row, no row sees an earlier row's change.
 */
#include "servo_checks.h"

#include <gtest/gtest.h>

#include "describe_fixture.h"

namespace discon::describe {
namespace {

TEST(ServoDynChecks, EachSettingThatKeepsOpenFastFromFlyingTheControllerIsNamedWithTheValueNeeded)
{
    struct Case {
        void (*change)(openfast::Model&);
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        {[](openfast::Model&) {}, ""},
        {[](openfast::Model& m) { m.servoDyn.pitchControlMode.value = 0; },
         "sd.dat:5: warning: PCMode is 0: OpenFAST takes the pitch demand from the controller library only with 5"},
        {[](openfast::Model& m) { m.servoDyn.torqueControlMode.value = 1; },
         "sd.dat:18: warning: VSContrl is 1: OpenFAST takes the generator torque demand from the controller library "
         "only with 5"},
        {[](openfast::Model& m) { m.servoDyn.dllDt.value = "0.025"; },
         "sd.dat:73: warning: DLL_DT is 0.025: the controller steps 0.0125 s on every call, so it must be called "
         "every 0.0125 s: write 0.0125"},
        {[](openfast::Model& m) { m.servoDyn.dllDt.value = "Default"; }, ""},
        {[](openfast::Model& m) {
             // With "default" the main file's DT decides: 0.00625 s is half the controller's
             // 0.0125 s, so this row warns, while the row above leaves DT alone and stays silent.
             m.servoDyn.dllDt.value = "default";
             m.main.dt.value = 0.00625;
         },
         "sd.dat:73: warning: DLL_DT is \"default\", the main file's DT 0.00625 s (t.fst:6): the controller steps "
         "0.0125 s on every call, so it must be called every 0.0125 s: write 0.0125"},
        {[](openfast::Model& m) { m.servoDyn.pitchControlType.value = 1; },
         "sd.dat:78: warning: Ptch_Cntrl is 1: the controller demands one collective pitch, so it must be 0"},
        {[](openfast::Model& m) { m.servoDyn.dllProcName.value = "discon"; },
         "sd.dat:72: warning: DLL_ProcName is \"discon\": the library's entry point is DISCON"},
    };
    for (const Case& c : cases) {
        openfast::Model model = smallModel();
        c.change(model);
        const std::vector<std::string> warnings = servoDynWarnings(model);
        if (std::string(c.warning).empty()) {
            // The streamed front() is evaluated on failure alone, when the vector has an element.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        } else {
            // Stops the test before front() could read an empty vector, and rejects a change that
            // raises a second warning.
            ASSERT_EQ(warnings.size(), 1U) << c.warning;
            EXPECT_EQ(warnings.front(), c.warning);
        }
    }
}

}  // namespace
}  // namespace discon::describe
