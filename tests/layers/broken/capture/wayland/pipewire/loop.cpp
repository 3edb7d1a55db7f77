// A PipeWire file that knows a backend.
#include "capture/wayland/kwin/kwin_backend.h"
