// No box stays on screen while the window holds its project file's lock: a
// box nobody answers would keep every station on that file waiting. While a
// CBoxesAfterLock lives, a box that only tells (OK alone) is kept, answered
// OK, and shown when it ends: declared before the lock, or living on after a
// failure let the lock go. A question is asked at once: its answer is needed.
// A run's own boxes (a User Wait's) are the run's: none lives around a run.
#pragma once

#include <string>
#include <vector>

#include "kelvane/platform/message_box.h"

namespace kv::ui {

class CBoxesAfterLock {
  public:
    CBoxesAfterLock();
    ~CBoxesAfterLock();
    CBoxesAfterLock(const CBoxesAfterLock&) = delete;
    CBoxesAfterLock& operator=(const CBoxesAfterLock&) = delete;

  private:
    struct Box {
        std::string text;
        std::string caption;
        unsigned type;
    };

    MessageBoxHandler previous_;
    std::vector<Box> kept_;
};

}  // namespace kv::ui
