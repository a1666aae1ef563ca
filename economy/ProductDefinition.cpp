/*
 * Resolves a definition's goods template by name on first use and keeps it.
 */
#include "economy/ProductDefinition.h"

namespace idle {

const engine::PrefabPtr& ProductDefinitionBase::ItemTemplate() {
    if (!productItemTemplate) productItemTemplate = engine::Templates::Load(productItemTemplateName);
    return productItemTemplate;
}

}  // namespace idle
