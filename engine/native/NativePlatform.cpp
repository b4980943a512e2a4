/*
 * Names share results for the log and supplies the answer() of backends that don't override it.
 */
#include "engine/native/NativePlatform.h"

#include "engine/core/Log.h"

namespace engine {

std::string_view shareResultName(ShareResult result) {
    switch (result) {
    case ShareResult::Done: return "Done";
    case ShareResult::Cancelled: return "Cancelled";
    case ShareResult::NoResult: return "NoResult";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "Unknown";
}

bool NativePlatform::answer(std::string_view buttonLabel) {
    Log::error("native: this platform's dialogues are answered by the player, not by 'answer " + std::string(buttonLabel) + "'");
    return false;
}

} // namespace engine
