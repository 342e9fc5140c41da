// printf-style formatting into a std::string for the wrappers' texts.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace kv::wrappers {

__attribute__((format(printf, 1, 2))) inline std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // A va_list can be consumed only once, so this measuring pass uses a copy; a zero or negative
    // size leaves the text empty.
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (size > 0) {
        // One extra byte for the terminating NUL vsnprintf writes, which the next resize drops.
        text.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(size));
    }
    va_end(args);
    return text;
}

}  // namespace kv::wrappers
