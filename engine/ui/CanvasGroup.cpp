/*
 * Answers input and opacity questions for an object by walking from it to the root over the
 * enabled CanvasGroups. The three static queries share forEachGroupUp and differ only in their
 * visitor. Nothing is cached, so a changed group counts from the next query on.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"

#include <functional>

namespace engine {

namespace {

// Visits the enabled groups from `object` up; the visitor returns false to stop early.
void forEachGroupUp(const GameObject& object, const std::function<bool(const CanvasGroup&)>& visit) {
    const GameObject* current = &object;
    while (current) {
        bool stop = false;
        for (const CanvasGroup* group : current->getComponents<CanvasGroup>()) {
            if (!group->enabled()) continue;
            if (!visit(*group)) return;
            if (group->ignoreParentGroups()) stop = true;
        }
        // Checked after the whole object, so sibling groups beside an ignoring one still count. A
        // disabled group is skipped above and cannot end the walk.
        if (stop) return;
        current = current->parentPtr();
    }
}

} // namespace

// NaN fails both comparisons and becomes 0.
void CanvasGroup::setAlpha(float alpha) { alpha_ = alpha > 1 ? 1 : (alpha >= 0 ? alpha : 0); }

bool CanvasGroup::allowsInteraction(const GameObject& object) {
    bool allowed = true;
    forEachGroupUp(object, [&](const CanvasGroup& g) {
        if (!g.interactable()) allowed = false;
        // Returning the result itself ends the walk at the first group that refuses.
        return allowed;
    });
    return allowed;
}

bool CanvasGroup::blocksRaycastsAt(const GameObject& object) {
    bool blocks = true;
    forEachGroupUp(object, [&](const CanvasGroup& g) {
        if (!g.blocksRaycasts()) blocks = false;
        return blocks;
    });
    return blocks;
}

float CanvasGroup::effectiveAlpha(const GameObject& object) {
    float alpha = 1;
    forEachGroupUp(object, [&](const CanvasGroup& g) {
        alpha *= g.alpha();
        // Keeps walking, since each group contributes a factor: 0.5 under 0.5 gives 0.25.
        return true;
    });
    return alpha;
}

} // namespace engine
