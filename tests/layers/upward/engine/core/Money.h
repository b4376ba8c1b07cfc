#pragma once
// A file of the lowest folder that reaches up to the claims: the layers check must refuse it.
#include "engine/claims/TaxRates.h"
