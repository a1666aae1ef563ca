/*
 * Loads a shop's decoration by its configured name through the engine's templates.
 */
#include "economy/FloorConfig.h"

#include "engine/Prefab.h"

engine::PrefabPtr FloorConfig::EnvironmentTemplate() const { return engine::Templates::Load(_fields.environmentTemplate); }
