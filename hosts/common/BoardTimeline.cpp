/*
 * Walks the sorted script once, with a cursor that never goes back and a hold count that shifts
 * every later event.
 */
#include "hosts/common/BoardTimeline.h"

namespace host {

std::vector<const ScriptEvent*> BoardTimeline::due(int boardFrame,
                                                   const std::function<bool(const ScriptEvent&)>& holds) {
    std::vector<const ScriptEvent*> out;
    for (; boardFrame >= 0 && next_ < events_.size() && events_[next_].frame + held_ <= boardFrame; ++next_) {
        const ScriptEvent& ev = events_[next_];
        if (ev.kind != ScriptEvent::Kind::Wait) {
            out.push_back(&ev);
        } else if (!holds(ev)) {
            // A wait at frame 10 denied twice passes at 12, and an event written for 12 then comes
            // at 14.
            ++held_;
            break;
        }
    }
    return out;
}

const ScriptEvent* BoardTimeline::waitingAt() const {
    if (next_ >= events_.size() || events_[next_].kind != ScriptEvent::Kind::Wait) return nullptr;
    return &events_[next_];
}

}  // namespace host
