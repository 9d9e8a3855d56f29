// Runs the demo on a fresh virtual PC for the options given.
#pragma once
#include "host/options.h"

namespace host {

int RunDemo(const Options& options);

}  // namespace host
