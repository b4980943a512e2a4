#pragma once
// One socket on a rack: holds one part of its type.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/Renderer.h"
#include "game/records/ComponentType.h"

class ComponentPlacePoints : public engine::Component {
public:
    ComponentType type = ComponentType::GPU;
    bool isComponentAttached = false;
    engine::Handle<engine::Renderer> mesh; ///< shown only while highlighted

    /// Shows or hides the socket's renderer, if it has one.
    void HighlightPoint(bool on);

protected:
    void start() override;
};
