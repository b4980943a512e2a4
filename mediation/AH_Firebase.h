#pragma once
// An analytics adapter slot with no service behind it: its events do nothing.

#include <string>

#include "engine/core/Component.h"

class AH_Firebase : public engine::Component {
public:
    bool isInitialized = false;
    void SceneLoadEvent(const std::string&) {}
    void SceneLoadEvent(const std::string&, int) {}
    void LevelStartEvent(const std::string&) {}
    void LevelFailedEvent(const std::string&) {}
    void LevelWinEvent(const std::string&) {}
};
