#pragma once
// Downwards, and within its own folder: allowed.
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
