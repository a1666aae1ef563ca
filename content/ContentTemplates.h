#pragma once
// The content's templates (prefabs), built in code and registered by name with engine::Templates:
// the goods of every product, the decoration of every shop, the grid objects that layouts name,
// the actors, the tip, the floor, the construction slot, the elevator and the tower. The names are
// those of the catalogue (TemplateCatalog.h) and of the designer data that names them.
namespace content {

// Registers (or registers again, replacing) every template of the content.
void RegisterContentTemplates();

// The parts, for tests that need only some of them.
void RegisterGoodsTemplates();
void RegisterEnvironmentTemplates();

}  // namespace content
