// A library loaded at run time by file name, its exports bound by name, the
// way the platform's script engine binds them.
#pragma once

#include <string>

namespace host {

class Module {
public:
    explicit Module(const std::string& path);  // throws HostError
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The export of that name; throws HostError when the library lacks it.
    void* symbol(const std::string& name) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    void* handle_ = nullptr;
};

// Where the library file of that name sits beside this program: the same
// folder on Windows (<name>.dll), ../lib on Linux (lib<name>.so).
std::string defaultLibraryPath(const std::string& name);

// The folder of the running program.
std::string programFolder();

}  // namespace host
