#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>

#include "turbine_description.h"

namespace discon {
struct CheckResult;
}  // namespace discon

namespace discon::python {

// A turbine as Python holds it: shared, since tunings and runs keep the turbine they were made for.
using TurbineHandle = std::shared_ptr<turbine::Turbine>;

// Held by every call that touches process-wide state: the loaded controller (one copy per process, whatever
// the turbine) and the standard output that the calls capture. Taken with the GIL released.
std::mutex& processStateLock();

// Text for Python from what a file or the controller gave: bytes that are no UTF-8 (a binary file's) are replaced,
// never a UnicodeDecodeError in place of the tools' message.
pybind11::str decodedText(const std::string& text);

// A check's findings as (severity, line, key, message) tuples, the package's Finding.
pybind11::list findingList(const CheckResult& result);

// Raised as the package's own exception classes (discon.SimulationError, ...), each with the message decoded as above.
// The controller failed in a run, or the library cannot be loaded; log is what the controller printed before.
struct SimulationError : std::runtime_error {
    explicit SimulationError(const std::string& message, std::string printed = {})
        : std::runtime_error(message), log(std::move(printed))
    {}
    std::string log;
};
// A bad argument.
struct ArgumentError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};
// A wind file or wind samples that cannot be used.
struct WindError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void bindSimulation(pybind11::module_& module);
// describe() and its base from a turbine, where the describe command is built.
void bindDescribe(pybind11::module_& module);
// write_openfast(), where the deck command is built.
void bindDeck(pybind11::module_& module);

}  // namespace discon::python
