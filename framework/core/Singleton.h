#pragma once
// Base of scene singletons: Instance() returns the cached component, or the first active T in
// the loaded scenes. It creates nothing, does not survive scene loads and keeps duplicates.

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneManager.h"

template <class T> class Singleton : public engine::Component {
public:
    /// The cached instance, re-found when it is empty or destroyed; nullptr when the scenes have none.
    static T* Instance() {
        if (!cache_) {
            if (!engine::Engine::exists()) return nullptr;
            cache_ = engine::Handle<T>(engine::SceneManager::get().findObjectOfType<T>());
        }
        return cache_.get();
    }

private:
    inline static engine::Handle<T> cache_;
};
