#pragma once
// Prices may use the records below them; the sdk is below too.
#include "records/GameData.h"
#include "sdk/Interfaces.h"
#include <idle/PlayField.h>
