/*
 * Builds the record of a newly bought part; fields the constructor does not list, such as the rack
 * place, keep their in-class defaults.
 */
#include "game/records/PcComponent.h"

#include <utility>

PcComponent::PcComponent(int32_t stockId, int32_t storeId, int32_t level, int32_t purchasePrice, ComponentType type,
                         std::string name, engine::Handle<engine::GameObject>)
    : StockId(stockId), StoreId(storeId), Type(type), Level(level), Status(ComponentStatus::InBox),
      ComponentName(std::move(name)), isDead(false), PurchasePrice(purchasePrice) {}
