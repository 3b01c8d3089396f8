#include "host/libraries/libraries.h"

namespace host {

const std::vector<const LibrarySpec*>& allLibraries() {
    static const std::vector<const LibrarySpec*> table{
        &dunraSpec(),
        &fencoSpec(),
    };
    return table;
}

const LibrarySpec* findLibrary(const std::string& name) {
    for (const LibrarySpec* spec : allLibraries()) {
        if (spec->name == name) return spec;
    }
    return nullptr;
}

}  // namespace host
