// The engine's records together, as the engine's tests, the benchmarks and the fuzz targets
// drive them.
#pragma once

#include "output/engine_records.h"

using Records = EngineRecords;
