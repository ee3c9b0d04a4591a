#pragma once
// The offer wall as the popups that open it drive it: the bridge's five notifications observed
// while the wall is up, the indicator let go after a failure, and after the wall closed the user
// info saved as the pending update and that saved request sent straight to the popup.

#include "engine/base/Object.h"

namespace offerwall {

struct Observers {
    engine::SelCallO requestSuccess, requestFailure, contentReady, contentShow, contentDismiss;
};

void observe(engine::Object* observer, const Observers& selectors);
// Every class that opens the wall names its observers alike.
template <class T>
void observe(T* observer)
{
    observe(observer, {engine::sel(&T::tapjoyOnRequestSuccess), engine::sel(&T::tapjoyOnRequestFailure),
                       engine::sel(&T::tapjoyOnContentReady), engine::sel(&T::tapjoyOnContentShow),
                       engine::sel(&T::tapjoyOnContentDismiss)});
}
void stopObserving(engine::Object* observer);

// A failed wall: no more observing, the indicator goes soon.
void endAfterFailure(engine::Object* observer);
// A closed wall: no more observing, the indicator goes and comes back for the update, which is
// saved from the user info (when there is one) and sent to `target`; false when none was saved.
bool sendSavedUpdateAfterDismissal(engine::Object* target, engine::SelHttpResponse selector);

}  // namespace offerwall
