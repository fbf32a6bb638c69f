#include "app/Resources.h"

#include <QtGlobal>

static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace Resources {

void init()
{
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered);
}

} // namespace Resources
