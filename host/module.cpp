/*
 * Loads a shared library and finds its exports by name, with one implementation for Windows and
 * one for systems with dlopen. Construction either yields a handle or throws, and destruction
 * releases it, so a pointer from symbol must not be used after its Module is gone. Default library
 * paths start from the running program's folder, not the working directory.
 */
#include "host/module.h"

#include "host/host_error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <vector>

namespace host {

#ifdef _WIN32

Module::Module(const std::string& path) : path_(path) {
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (handle_ == nullptr) {
        throw HostError("cannot load library " + path + " (error " + std::to_string(GetLastError()) + ")");
    }
}

Module::~Module() {
    if (handle_ != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}

void* Module::symbol(const std::string& name) const {
    FARPROC fn = GetProcAddress(reinterpret_cast<HMODULE>(handle_), name.c_str());
    if (fn == nullptr) throw HostError(path_ + " has no export " + name);
    return reinterpret_cast<void*>(fn);
}

std::string programFolder() {
    std::vector<char> buffer(32768);
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A failed call gives length 0 and so an empty path, which has no slash and yields ".".
    std::string path(buffer.data(), n);
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string defaultLibraryPath(const std::string& name) { return programFolder() + "\\" + name + ".dll"; }

#else

Module::Module(const std::string& path) : path_(path) {
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols out of those loaded later.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw HostError("cannot load library " + path + (why ? std::string(": ") + why : std::string()));
    }
}

Module::~Module() {
    if (handle_ != nullptr) dlclose(handle_);
}

void* Module::symbol(const std::string& name) const {
    dlerror();
    void* fn = dlsym(handle_, name.c_str());
    if (fn == nullptr) throw HostError(path_ + " has no export " + name);
    return fn;
}

std::string programFolder() {
    std::vector<char> buffer(4096);
    // readlink adds no terminating zero, so the path is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return ".";
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Expects lib beside the program's own folder: a program in bin looks for dunra at
// bin/../lib/libdunra.so.
std::string defaultLibraryPath(const std::string& name) {
    return programFolder() + "/../lib/lib" + name + ".so";
}

#endif

}  // namespace host
