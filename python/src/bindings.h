#pragma once

#include <memory>
#include <mutex>

#include <pybind11/pybind11.h>

#include "turbine_description.h"

namespace discon::python {

// A turbine as Python holds it: shared, since tunings and runs keep the turbine they were made for.
using TurbineHandle = std::shared_ptr<turbine::Turbine>;

// Held by every call that touches process-wide state: the loaded controller (one copy per process, whatever
// the turbine) and the standard output that the checker and the reader capture. Taken with the GIL released.
std::mutex& processStateLock();

void bindSimulation(pybind11::module_& module);
// describe() and its base from a turbine, where the describe command is built.
void bindDescribe(pybind11::module_& module);

}  // namespace discon::python
