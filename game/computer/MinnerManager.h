#pragma once
// The computer's mining-manager window: one row per complete rig in the room, rebuilt on every
// opening and after each start, stop or installation. Also holds the network's two constants
// of the coin rate.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/ObjectPool.h"
#include "framework/core/Singleton.h"

class MinnerManager : public Singleton<MinnerManager> {
public:
    engine::Handle<engine::ObjectPool> solBtnPrfab; ///< rows of the list; each carries a MinnerBtn
    engine::Handle<engine::GameObject> btnPartent;
    engine::Handle<engine::GameObject> emptyNote; ///< says how to get a rig here while the list is empty
    engine::Handle<engine::GameObject> headings;  ///< what each column of the rows is, shown over them
    double netwrokHashRate = 0;                   ///< hashes per second of the whole network (scene setting)
    float blockTime = 14.91f;                     ///< seconds per block

    /// Rebuilds the row list.
    void SetMiningManager();
    /// Parks every row under btnPartent.
    void EmptyContainer();
    /// Unclaimed coins of the rigs in the scene that have an operating system.
    float GetTotalCryptoCoins() const;
};
