// describe(): the describe command's own run, in process, into the folder the caller names.

#include <sstream>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "bindings.h"
#include "describe_command.h"
#include "tool_files.h"
#include "turbine_writer.h"

namespace py = pybind11;

namespace discon::python {

// Registers two functions, one running the describe command and returning its status with both
// texts, the other writing a turbine's base description.
void bindDescribe(py::module_& module)
{
    module.def(
        "describe",
        [](const std::vector<std::string>& arguments) {
            std::ostringstream out;
            std::ostringstream err;
            int status = 0;
            {
                // The command works on C++ objects only; the release ends with this block because
                // building the tuple needs the GIL again.
                py::gil_scoped_release released;
                status = describe::runDescribeCommand(arguments, out, err);
            }
            return py::make_tuple(status, decodedText(out.str()), decodedText(err.str()));
        },
        py::arg("arguments"));
    module.def(
        "write_base",
        [](const TurbineHandle& handle, const std::string& path) {
            // A failed write reaches Python as InputError, through the module's exception
            // translator.
            if (!tools::writeWholeFile(path, turbine::baseDescriptionText(handle->description))) {
                throw ArgumentError("cannot write " + path);
            }
        },
        py::arg("turbine"), py::arg("path"));
}

}  // namespace discon::python
