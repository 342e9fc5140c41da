#include "boxes_after_lock.h"

namespace kv::ui {

namespace {

// The buttons of a box type, without its icon and default button.
constexpr unsigned kButtons = 0x000F;

}  // namespace

CBoxesAfterLock::CBoxesAfterLock() {
    previous_ = setMessageBoxHandler(
        [this](const std::string& text, const std::string& caption, unsigned type) {
            if ((type & kButtons) == kMbOk) {
                kept_.push_back({text, caption, type});
                return static_cast<int>(kIdOk);
            }
            return previous_ ? previous_(text, caption, type) : defaultAnswer(type);
        });
}

CBoxesAfterLock::~CBoxesAfterLock() {
    setMessageBoxHandler(std::move(previous_));
    for (const Box& box : kept_)
        messageBox(box.text, box.caption, box.type);
}

}  // namespace kv::ui
