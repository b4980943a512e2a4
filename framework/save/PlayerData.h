#pragma once
// Unlock state of one selectable player.

class PlayerData {
public:
    bool isUnlocked = false;

    PlayerData() = default;
    /// A player with that unlock state.
    explicit PlayerData(bool unlocked) : isUnlocked(unlocked) {}

    /// Visits every persisted field in save-file order.
    template <class F> void fields(F&& f) { f("isUnlocked", isUnlocked); }
};
