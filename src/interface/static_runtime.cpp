// Part of the module alone, which carries its own copy of the C++ runtime: the runtime's emergency exception buffer
// is handed back when the module is unloaded, so that a host that loads and unloads the module once per run does not
// lose it with every run.
#include <version>  // names the standard library in use

#if defined(__GLIBCXX__) && defined(__linux__)

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
namespace __gnu_cxx {
void __freeres();  // releases the emergency buffer; defined by the statically linked runtime
}  // namespace __gnu_cxx
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

struct RuntimeReleasedAtUnload {
    RuntimeReleasedAtUnload() = default;
    RuntimeReleasedAtUnload(const RuntimeReleasedAtUnload&) = delete;
    RuntimeReleasedAtUnload& operator=(const RuntimeReleasedAtUnload&) = delete;
    ~RuntimeReleasedAtUnload() { __gnu_cxx::__freeres(); }
} runtimeReleasedAtUnload;

}  // namespace

#endif
