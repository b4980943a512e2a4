#include "app/hashroom/Framework.h"

namespace hashroom {

void startFramework() {
    // Framework start-up goes here: create SaveData, then PB_SaveSystem::LoadProgress().
}

} // namespace hashroom
