// The one last-error text of a value plug-in: a fixed static buffer whose address stays valid for
// the library's life, empty at load, overwritten by every failing call.
#ifndef KELVANE_PLUGIN_ERROR_TEXT_H
#define KELVANE_PLUGIN_ERROR_TEXT_H

#include <cstddef>

#include "kelvane/platform/terminal_text.h"

namespace kv::plugin {

class ErrorText {
  public:
    static constexpr std::size_t kCapacity = 1024;

    const char* text() const { return text_; }
    // Formats a new text; a text longer than the buffer is cut, never overruns it.
    void format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  private:
    char text_[kCapacity] = {};
};

// A value a text quotes, as the host quotes one: whole up to kv::kMaxQuoted
// bytes, else its first kv::kMaxQuoted bytes and "...", so that the reason
// after the quote still fits the error text.
class QuotedValue {
  public:
    explicit QuotedValue(const char* value);
    const char* c_str() const { return text_; }

  private:
    char text_[kv::kMaxQuoted + 4] = {};
};

}  // namespace kv::plugin

#endif
