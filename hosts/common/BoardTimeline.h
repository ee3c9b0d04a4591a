#pragma once
// The script's board events in their own timeline: frames count from the running stage's board
// load, and a wait holds every event after it until the stage is in its state; the events after
// a wait then come as many frames later as it held them.
#include <functional>
#include <vector>

#include "hosts/common/HostOptions.h"

namespace host {

class BoardTimeline {
public:
    // The events sorted by frame, as the options keep them; not copied, so they outlive this.
    explicit BoardTimeline(const std::vector<ScriptEvent>& events) : events_(events) {}

    // The events due at this board frame, in order, waits left out. A wait whose state `holds`
    // denies stops the list there and holds the rest for a frame more.
    std::vector<const ScriptEvent*> due(int boardFrame, const std::function<bool(const ScriptEvent&)>& holds);
    // The wait that holds the events now, or null.
    const ScriptEvent* waitingAt() const;

private:
    const std::vector<ScriptEvent>& events_;
    size_t next_ = 0;
    int held_ = 0;  // frames the waits have held the events so far
};

}  // namespace host
