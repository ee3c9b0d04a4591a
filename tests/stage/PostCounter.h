#pragma once
// Counts the posts of one notification name whose object is the given one.

#include "engine/base/Object.h"
#include "engine/events/NotificationCenter.h"

namespace stagetest {

class PostCounter : public engine::Object {
public:
    PostCounter(const char* name, engine::Object* object) : object(object)
    {
        engine::NotificationCenter::getInstance()->addObserver(this, engine::sel(&PostCounter::heard), name);
    }
    ~PostCounter() override { engine::NotificationCenter::getInstance()->removeAllObservers(this); }
    void heard(engine::Object* o) { count += o == object; }
    engine::Object* object;
    int count = 0;
};

}  // namespace stagetest
