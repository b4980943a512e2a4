#pragma once
// The persisted record of one rig: a placed rack and what is attached to it. Never deleted.

#include <cstdint>

class Rig {
public:
    int32_t RigID = 0; ///< unique id, taken from SaveData::LastRigId when the rack is placed
    bool isRackAttached = false;
    bool isMbAttached = false; ///< a part of the type was attached; says nothing about how many
    bool isRAMAttached = false;
    bool isCPUAttached = false;
    bool isGPUAttached = false;
    bool isPSUAttached = false;
    bool isSSDAttached = false;
    bool isOsInstall = false; ///< an operating system is installed
    bool isMining = false;    ///< mining; restarted on load
    float cryptoCoins = 0;    ///< mined coins not yet moved to the wallet

    /// An empty record (used when reading the save file).
    Rig() = default;
    /// A new rig with that id, no coins and every flag clear.
    explicit Rig(int32_t id);

    /// Visits every persisted field in save-file order.
    template <class F> void fields(F&& f) {
        f("RigID", RigID);
        f("isRackAttached", isRackAttached);
        f("isMbAttached", isMbAttached);
        f("isRAMAttached", isRAMAttached);
        f("isCPUAttached", isCPUAttached);
        f("isGPUAttached", isGPUAttached);
        f("isPSUAttached", isPSUAttached);
        f("isSSDAttached", isSSDAttached);
        f("isOsInstall", isOsInstall);
        f("isMining", isMining);
        f("cryptoCoins", cryptoCoins);
    }
};
