/*
 * Shortens text by moving indices and copying what lies between them; splitCommas() sends each
 * field through trim().
 */
#include "host/text.h"

#include <cctype>

namespace host {

std::string trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    // For blank text b has met e, so this gives an empty string.
    return text.substr(b, e - b);
}

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return fields;
        // After a closing comma start equals the size, which substr() still accepts.
        start = comma + 1;
    }
}

}  // namespace host
