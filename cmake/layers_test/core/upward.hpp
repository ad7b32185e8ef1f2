#pragma once
// A lower layer reaching up: the layer check must refuse this include.
#include "lumbra2/widget/tree.hpp"
