/*
 * Opens a controller library at run time and finds its DISCON function, with one branch for
 * Windows and one for systems with dlopen. Loading checks the file, opens it, looks up the symbol
 * and fills the record last. A failure therefore returns an empty record with nothing left open,
 * and the caller has nothing to unload. A loaded record must go back through unloadController,
 * after which its entry must not be called.
 */
#include "controller_loader.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace discon::sim {

namespace {

#if defined(_WIN32)
std::string lastSystemError()
{
    // Starts as all zeros, so a failed FormatMessageA yields an empty text.
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                   sizeof text, nullptr);
    std::string message(text);
    // System messages end in a line break, which would split the caller's one-line error.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}
#endif

}  // namespace

LoadedLibrary loadController(const std::string& path, std::string& error)
{
    LoadedLibrary library;
    std::error_code status;
    // The overload with an error code returns false on a file system error instead of throwing.
    if (!std::filesystem::is_regular_file(path, status)) {
        error = "cannot load the controller library " + path + ": no such file";
        return library;
    }
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        error = "cannot load the controller library " + path + ": " + lastSystemError() +
                " (not a library for this platform, or a library it needs is missing)";
        return library;
    }
    auto* entry = reinterpret_cast<DisconFunction>(reinterpret_cast<void*>(GetProcAddress(module, "DISCON")));
    if (entry == nullptr) {
        FreeLibrary(module);
        error = "the controller library " + path + " exports no DISCON function";
        return library;
    }
    library.handle = module;
#else
    // A path without a slash would make dlopen search the library path instead of taking the file named.
    const std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves the library's functions here, so a missing one fails the load and not a
    // later call. RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded afterwards.
    void* handle = ::dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        error = "cannot load the controller library " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return library;
    }
    ::dlerror();
    void* symbol = ::dlsym(handle, "DISCON");
    if (symbol == nullptr) {
        ::dlclose(handle);
        error = "the controller library " + path + " exports no DISCON function";
        return library;
    }
    library.handle = handle;
    auto* entry = reinterpret_cast<DisconFunction>(symbol);
#endif
    library.entry = entry;
    return library;
}

void unloadController(LoadedLibrary& library)
{
    if (library.handle != nullptr) {
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(library.handle));
#else
        ::dlclose(library.handle);
#endif
    }
    // Clearing the record makes a second unload harmless and drops the pointer into unloaded code.
    library = LoadedLibrary{};
}

}  // namespace discon::sim
