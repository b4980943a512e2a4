/*
 * Writes a product's name and price on its button and passes presses to the computer, with this
 * object as the description of what to buy. onDestroy removes the subscription made in awake,
 * since the callback holds a bare pointer to this object.
 */
#include "game/computer/PurchaseButtonInfo.h"

#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/computer/Computer.h"

void PurchaseButtonInfo::awake() {
    if (auto* button = gameObject().getComponent<engine::Button>()) button->onClick.subscribe([this] { Press(); }, this);
}

void PurchaseButtonInfo::start() {
    transfrom = gameObject().handle();
    // Labels are found by child index, 1 for the name and 2 for the price, so the order of the
    // button's children matters.
    if (engine::GameObject* name = gameObject().childPtr(1))
        if (auto* label = name->getComponent<engine::Text>()) label->setText(componentName);
    if (engine::GameObject* cost = gameObject().childPtr(2))
        if (auto* label = cost->getComponent<engine::Text>()) label->setText(engine::formatGeneral(price));
}

void PurchaseButtonInfo::Press() {
    if (Computer* computer = Computer::Instance()) computer->ComponentPurchaseInterface(this);
}

void PurchaseButtonInfo::onDestroy() {
    if (auto* button = gameObject().getComponent<engine::Button>()) button->onClick.unsubscribeAll(this);
}
