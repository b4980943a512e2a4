/*
 * Toggles the visibility of a rack socket's renderer, hidden from the start.
 */
#include "game/world/ComponentPlacePoints.h"

#include "engine/core/GameObject.h"

void ComponentPlacePoints::start() {
    mesh = engine::Handle<engine::Renderer>(gameObject().getComponent<engine::Renderer>());
    HighlightPoint(false);
}

void ComponentPlacePoints::HighlightPoint(bool on) {
    // Covers a call made before start has run.
    if (!mesh) mesh = engine::Handle<engine::Renderer>(gameObject().getComponent<engine::Renderer>());
    if (mesh) mesh->setVisible(on);
}
