#include "game/computer/PurchaseBtnCategory.h"
