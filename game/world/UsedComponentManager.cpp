/*
 * Sells used components through a trigger volume: a player entering with a component in hand gets
 * the sale button, one with empty hands gets a message, and leaving hides the button. The price
 * functions stand apart from the trigger and work on the purchase price alone.
 */
#include "game/world/UsedComponentManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "game/gameplay/UIManager.h"
#include "game/world/PlayerController.h"

#include <cmath>

int32_t UsedComponentManager::SalePriceAt(int32_t price, int32_t percent) {
    // At a price of 50 and 25 percent the discount is 12.5, which rounds to the even 12 and gives
    // 38.
    float d = (static_cast<float>(percent) / 100.0f) * static_cast<float>(price);
    // Nearest, halves to even (the default rounding mode).
    auto discount = static_cast<int32_t>(std::nearbyint(d));
    return price - discount;
}

int32_t UsedComponentManager::CalculateSalePrice(int32_t price) const {
    // An empty or reversed range gives minPriceDrop itself without drawing a random number.
    int32_t r = minPriceDrop >= maxPriceDrop ? minPriceDrop : engine::Random::range(minPriceDrop, maxPriceDrop);
    return SalePriceAt(price, r);
}

void UsedComponentManager::onTriggerEnter(engine::Collider& other) {
    PlayerController* player = other.gameObject().getComponent<PlayerController>();
    UIManager* ui = UIManager::Instance();
    if (!player || !ui) return;
    if (player->isPicked) {
        if (ui->UsedComponentSaleBtn) ui->UsedComponentSaleBtn->gameObject().setActive(true);
    } else {
        ui->NotificationMsg(" Pick the Component that want to sale");
    }
}

void UsedComponentManager::onTriggerExit(engine::Collider& other) {
    if (!other.gameObject().getComponent<PlayerController>()) return;
    if (UIManager* ui = UIManager::Instance())
        if (ui->UsedComponentSaleBtn) ui->UsedComponentSaleBtn->gameObject().setActive(false);
}
