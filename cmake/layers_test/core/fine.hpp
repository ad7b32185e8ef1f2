#pragma once
// Includes of the folder itself and of the layers below pass.
#include "lumbra2/core/types.hpp"
#include "lumbra2/perf/perf.hpp"
#include "support/log.hpp"
