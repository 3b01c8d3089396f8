/*
 * Holds the one fixed list of library descriptions the host can drive and finds an entry by exact
 * name with a linear scan; an unknown name gives a null pointer.
 */
#include "host/libraries/libraries.h"

namespace host {

const std::vector<const LibraryDescription*>& allLibraries() {
    static const std::vector<const LibraryDescription*> table{
        &dunraDescription(),
        &fencoDescription(),
        &gavriDescription(),
        &yoltaDescription(),
        &ebrinDescription(),
    };
    return table;
}

const LibraryDescription* findLibrary(const std::string& name) {
    for (const LibraryDescription* desc : allLibraries()) {
        if (desc->name == name) return desc;
    }
    return nullptr;
}

}  // namespace host
