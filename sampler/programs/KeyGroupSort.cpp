/*
 * Sorts through the three callbacks alone and stays on index i after a move, because the arrival
 * may itself be out of place: ascending, 3,1,2 becomes 2,3,1, then 1,2,3.
 */
#include "sampler/programs/KeyGroupSort.h"

void SortKeyGroups(const std::function<int()>& count, const std::function<uint8_t(int)>& key,
                   const std::function<bool(int from, int to)>& move, bool descending) {
    for (int i = 0; i < count();) {
        uint8_t pivot = key(i);
        int found = -1;
        for (int k = i + 1; k < count(); ++k) {
            uint8_t other = key(k);
            if (descending ? other > pivot : other < pivot) found = k;
        }
        if (found < 0) {
            ++i;
        } else if (!move(found, i)) {
            return;
        }
    }
}
