#pragma once
// The words on the room's buttons. Scene code names a button after the field or operation it
// serves ("useCompBtn", "OpenMinngManager"); what the player reads comes from a data asset.

#include <map>
#include <string>

namespace engine {
class GameObject;
class Scene;
} // namespace engine

namespace engine {
class Text;
template <class T> class Handle;
} // namespace engine

class ButtonCaptions {
public:
    /// Button name -> caption from the asset's "Captions" object; empty (logged) when unreadable.
    static std::map<std::string, std::string> Load(const std::string& path = "game/Captions");
    /// The game's captions, read once per process (rows made at run time use them too).
    static const std::map<std::string, std::string>& Shared();
    /// Sets the "Label" text under every button of the scene that has a caption.
    static void Apply(engine::Scene& scene, const std::map<std::string, std::string>& captions);
    /// The same for `root` and everything below it.
    static void Apply(engine::GameObject& root, const std::map<std::string, std::string>& captions);

    /// Value name -> what the value is, from the asset's "Values" object (read once per process).
    static const std::map<std::string, std::string>& SharedValues();
    /// A value label `name` under a row "<name>Row" with a "Caption" label saying what the value
    /// is, before it or (`captionAfter`, "5000 Cash") after it; without a caption for it, the
    /// row holds the value alone.
    static engine::Handle<engine::Text> CaptionedValue(const std::string& name, engine::Handle<engine::GameObject> parent,
                                                       bool captionAfter = false);

    /// Column name -> its heading over a table's rows, from the asset's "Headings" object (read
    /// once per process).
    static const std::map<std::string, std::string>& SharedHeadings();

    /// Panel name -> what the panel tells the player, from the asset's "Messages" object (read
    /// once per process).
    static const std::map<std::string, std::string>& SharedMessages();
    /// Puts panel `panel`'s message (if the asset has one) on it as a "MessageTxt" label; the
    /// label, or none.
    static engine::Handle<engine::Text> Message(engine::Handle<engine::GameObject> panel);
};
