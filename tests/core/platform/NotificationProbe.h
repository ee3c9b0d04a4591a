#pragma once
// Test helper: listens to one notification name and keeps what each post carried.

#include <string>
#include <vector>

#include "engine/base/Object.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"

class NotificationProbe : public engine::Object {
public:
    explicit NotificationProbe(const std::string& name)
    {
        engine::NotificationCenter::getInstance()->addObserver(this, engine::sel(&NotificationProbe::heard), name);
    }
    ~NotificationProbe() override { engine::NotificationCenter::getInstance()->removeAllObservers(this); }

    // One entry per post: the object's text, "<null>" without an object, "<object>" for another kind.
    std::vector<std::string> posts;
    size_t count() const { return posts.size(); }

private:
    void heard(engine::Object* o)
    {
        if (!o) posts.push_back("<null>");
        else if (auto* s = dynamic_cast<engine::String*>(o)) posts.push_back(s->str());
        else posts.push_back("<object>");
    }
};

// Owning handle, so tests don't manage the reference count.
inline engine::Ref<NotificationProbe> probe(const std::string& name)
{
    return engine::adoptRef(new NotificationProbe(name));
}
