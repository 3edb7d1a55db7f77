#include "scrolling/parked_pointer.h"

namespace zentu {

ParkedPointer::ParkedPointer(InputInjector& input, const RootPoint& at)
    : input_(input), before_(input.pointerPosition()) {
    moveTo(at);
}

ParkedPointer::~ParkedPointer() {
    if (moved_ && before_) {
        // Best effort: a display that went away has no pointer to put back.
        (void)input_.movePointer(before_->x, before_->y);
    }
}

bool ParkedPointer::moveTo(const RootPoint& at) {
    const bool moved = input_.movePointer(at.x, at.y).ok();
    moved_ = moved_ || moved;
    return moved;
}

} // namespace zentu
