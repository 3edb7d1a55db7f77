// A KWin file that reaches into the portal.
#include "capture/wayland/portal/portal_bus.h"
