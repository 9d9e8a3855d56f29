// Whether a descriptor is a terminal, asked of node: emscripten's C library
// answers yes for the standard streams even when they go to a file or a pipe,
// and the console would then redraw its progress bar in place into a log.
#include <emscripten.h>

EM_JS(int, horizon_node_isatty, (int fd), { return require('tty').isatty(fd) ? 1 : 0; });

extern "C" int isatty(int fd) { return horizon_node_isatty(fd); }
