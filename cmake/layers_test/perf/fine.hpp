#pragma once
#include "lumbra2/perf/perf.hpp"
