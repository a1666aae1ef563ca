#pragma once
// A floor that reaches up into the game: the layering check must name line 6.
#include <memory>

#include "economy/Price.h"
#include "game/GameManager.h"
