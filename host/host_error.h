#pragma once

#include <stdexcept>
#include <string>

namespace host {

// A failure the host simulator reports to its user and exits on.
struct HostError : std::runtime_error {
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace host
