#pragma once
// A folder that has not been given its place in the engine's order: the layers check must refuse it.
#include "engine/core/Money.h"
