// A game test may start the scene sim/ assembles, but not reach the screens.
#include "game/GameManager.h"
#include "sim/GameScene.h"
#include "screens/Hud.h"
