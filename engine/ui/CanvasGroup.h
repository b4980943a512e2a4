#pragma once
// Opacity and input switch for a whole UI subtree. Groups multiply down the tree: a control
// takes input only when every enabled group above it (itself included) allows it.

#include "engine/core/Component.h"

namespace engine {

class GameObject;

class CanvasGroup : public Component {
public:
    /// Opacity 0..1 (clamped), multiplied with the groups above.
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    /// Whether controls below take input.
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    /// Whether pointer input stops at this subtree.
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void setBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
    /// Stops the walk up: groups above this one are not consulted.
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void setIgnoreParentGroups(bool on) { ignoreParentGroups_ = on; }

    /// True when no enabled group from `object` up to the root (or an ignoring group) turns input off.
    static bool allowsInteraction(const GameObject& object);
    /// True when no enabled group from `object` up lets pointer input through it.
    static bool blocksRaycastsAt(const GameObject& object);
    /// Product of the alphas of the enabled groups from `object` up.
    static float effectiveAlpha(const GameObject& object);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

} // namespace engine
