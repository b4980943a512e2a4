#pragma once
// Base of the framework components that live for the whole run (fader, sound, settings,
// notifications): the first one created becomes Instance and its object survives scene loads;
// any later one switches its object off and destroys it, so it never acts.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

template <class T> class PersistentSingleton : public engine::Component {
public:
    /// The live instance, or nullptr.
    static T* Instance() { return instance_.get(); }

protected:
    /// Call first in awake(); false for a duplicate, whose object is already on its way out.
    bool ClaimInstance() {
        if (instance_ && instance_.get() != this) {
            engine::GameObject& self = gameObject();
            self.setActive(false);
            engine::GameObject::destroy(self.handle());
            return false;
        }
        instance_ = engine::Handle<T>(static_cast<T*>(this));
        gameObject().dontDestroyOnLoad();
        return true;
    }

private:
    inline static engine::Handle<T> instance_;
};
