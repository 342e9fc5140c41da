// A log of a simulated device that keeps its newest entries within a size:
// the oldest go once the entries' sizes together pass the limit, and are
// counted. The limit is far above what a test looks at, so that a long run
// measures the program, not its simulator's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace kv::sim {

template <class T>
class BoundedLog {
  public:
    // What a log holds at most: 8 MiB of entries.
    static constexpr size_t kDefaultLimit = size_t{8} << 20;

    explicit BoundedLog(size_t limitBytes = kDefaultLimit) : limit_(limitBytes) {}

    // Appends an entry that owns `owned` bytes beside its own size.
    void push(T entry, size_t owned = 0) {
        const size_t bytes = sizeof(Held) + owned;
        entries_.push_back({std::move(entry), bytes});
        held_ += bytes;
        while (held_ > limit_ && entries_.size() > 1) {
            held_ -= entries_.front().bytes;
            entries_.pop_front();
            ++dropped_;
        }
    }
    void clear() {
        entries_.clear();
        held_ = 0;
        dropped_ = 0;
    }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const T& operator[](size_t i) const { return entries_[i].entry; }
    const T& back() const { return entries_.back().entry; }
    // Entries dropped to keep the limit since the log was made or cleared.
    uint64_t dropped() const { return dropped_; }
    std::vector<T> entries() const {
        std::vector<T> out;
        out.reserve(entries_.size());
        for (const Held& h : entries_)
            out.push_back(h.entry);
        return out;
    }
    template <class F>
    void forEach(F f) const {
        for (const Held& h : entries_)
            f(h.entry);
    }

  private:
    struct Held {
        T entry;
        size_t bytes;
    };
    std::deque<Held> entries_;
    size_t limit_;
    size_t held_ = 0;
    uint64_t dropped_ = 0;
};

}  // namespace kv::sim
