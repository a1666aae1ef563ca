#include "content/ContentTemplates.h"

namespace content {

void RegisterContentTemplates() {
    RegisterGoodsTemplates();
    RegisterEnvironmentTemplates();
}

}  // namespace content
