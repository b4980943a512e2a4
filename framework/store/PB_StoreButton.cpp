/*
 * Fills one store button's labels and icon from a catalogue item. The widgets are reached through
 * handles set by whoever builds the button, and each is checked, so a template may leave some out.
 */
#include "framework/store/PB_StoreButton.h"

#include "engine/core/Resources.h"

void PB_StoreButton::Initialize(const VirtualItem& data) {
    // Keeps its own copy of the item beside the shown texts.
    virtualData = data;
    if (UIReferences.Name) UIReferences.Name->setText(data.Name);
    if (UIReferences.Icon) {
        // The picture when the assets have one; the name alone otherwise (the sprite name stays the icon's).
        if (std::shared_ptr<engine::Texture> picture = engine::Resources::loadTexture(data.Icon)) {
            UIReferences.Icon->setSprite(std::move(picture));
            UIReferences.Icon->setPreserveAspect(true);
        } else {
            UIReferences.Icon->setSpriteName(data.Icon);
        }
    }
    if (UIReferences.Price) UIReferences.Price->setText(std::to_string(data.ItemToUse.Amount));
    if (UIReferences.PriceCurrency) UIReferences.PriceCurrency->setText(std::string(EnumName(data.ItemToUse.Currency)));
    // An item that gives 100 Coins reads "+100 Coins".
    if (UIReferences.Reward)
        UIReferences.Reward->setText("+" + std::to_string(data.ItemToGive.Amount) + " " +
                                     std::string(EnumName(data.ItemToGive.Currency)));
}
