/*
 * Formats the plug-in's last-error text into its fixed buffer, and builds bounded quotes of caller
 * values for use inside those texts.
 */
#include "kelvane/plugin/error_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kv::plugin {

void ErrorText::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text_, sizeof text_, fmt, args);
    va_end(args);
}

// The zero-filled member ends both copies; a value longer than kv::kMaxQuoted keeps that many
// bytes and gets "..." right after the cut.
QuotedValue::QuotedValue(const char* value) {
    const std::size_t length = std::strlen(value);
    if (length <= kv::kMaxQuoted) {
        std::memcpy(text_, value, length);
    } else {
        std::memcpy(text_, value, kv::kMaxQuoted);
        std::memcpy(text_ + kv::kMaxQuoted, "...", 3);
    }
}

}  // namespace kv::plugin
