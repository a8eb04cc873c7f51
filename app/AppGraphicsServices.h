#pragma once
// The application's side of the graphics services: the one implementation that the
// application object installs while it lives.
#include "graphics/GraphicsServices.h"

namespace Fw {

GraphicsServices& ApplicationGraphicsServices();

} // namespace Fw
