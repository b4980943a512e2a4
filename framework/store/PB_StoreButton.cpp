#include "framework/store/PB_StoreButton.h"

void PB_StoreButton::Initialize(const VirtualItem& data) {
    virtualData = data;
    if (UIReferences.Name) UIReferences.Name->setText(data.Name);
    if (UIReferences.Icon) UIReferences.Icon->setSpriteName(data.Icon);
    if (UIReferences.Price) UIReferences.Price->setText(std::to_string(data.ItemToUse.Amount));
}
