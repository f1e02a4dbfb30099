// Placeholder until the real resolver lands: separators only, no case matching.
#include "Resolver.h"

#include <algorithm>

namespace core::fs {

bool isRefusedInName(char32_t c) {
    return (c >= 1 && c <= 31) || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' ||
           c == '?' || c == '*';
}

Resolved resolve(std::string_view path) {
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return {Lookup::Found, native};
}

} // namespace core::fs
