// How an export is declared so that the host can bind it by its plain name.
//
// Every export has C linkage. On 32-bit Windows it uses __stdcall, the
// convention the host's script engine uses for functions it binds by name;
// the module-definition file generated from the library's name list keeps
// the exported names undecorated. Which symbols a library exports is decided
// by that list alone (module-definition file on Windows, version script on
// Linux), so nothing here marks a function as visible.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define FRAME_CALL __stdcall
#else
#define FRAME_CALL
#endif

#define FRAME_EXPORT extern "C"

namespace frame {

// A boolean argument arrives in a 32-bit slot of which only the lowest byte
// is meaningful: 256 is false, 257 is true.
inline bool boolArg(std::int32_t slot) {
    return (static_cast<std::uint32_t>(slot) & 0xFFu) != 0;
}

}  // namespace frame
