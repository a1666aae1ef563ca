// A records test that reaches up into the game.
#include <gtest/gtest.h>

#include "records/RecordText.h"
#include "game/GameManager.h"
