// The numeric variables' stores: the one place that writes them and applies the intlimit clamps.
#include "engine/engine.h"

// Max first, then min: with max < min the result is min.
void applyClamps(Variables& v) {
    if (!v.anyClamp) return;
    for (int32_t n : v.clamped) {
        size_t i = static_cast<size_t>(n);
        if (v.clampMax[i] == -1) continue;
        if (v.num[i] > v.clampMax[i]) v.num[i] = v.clampMax[i];
        if (v.num[i] < v.clampMin[i]) v.num[i] = v.clampMin[i];
    }
}

void storeClamped(Engine& e, int32_t variable, int32_t value) { storeClamped(e.vars, variable, value); }

void storeUnclamped(Engine& e, int32_t variable, int32_t value) { e.vars.num[static_cast<size_t>(variable)] = value; }
