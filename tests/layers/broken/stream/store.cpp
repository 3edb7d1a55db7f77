// A stream file that reaches up into the server.
#include "server/server_context.h"
