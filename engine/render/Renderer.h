#pragma once
// What draws an object: a visible flag, a tint and the named float properties of its own
// material instance ("_OutlineSize"). Headless it is data only; the desktop backend reads it.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Renderer : public Component {
public:
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }

    /// True when the material has the float property.
    bool hasFloat(std::string_view name) const;
    /// The property's value, or none when the material lacks it.
    std::optional<float> getFloat(std::string_view name) const;
    /// Sets (or adds) a float property.
    void setFloat(std::string_view name, float value);

private:
    bool visible_ = true;
    Color color_ = Color::white();
    std::map<std::string, float, std::less<>> floats_;
};

} // namespace engine
