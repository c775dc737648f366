/*
 * Finds the nearest palette entries by walking outwards from the query's lightness through a
 * sorted list. The constructor stores each colour with its place in the input, so the indices
 * handed back refer to the caller's order and not to the sorted one. nearest steps up and down in
 * turn and passes entries to offer, which keeps the best ones sorted; the worst of them bounds the
 * walk. Distances stay squared throughout.
 */
#pragma once

#include "colour.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

// A palette in CIELAB sorted by lightness, so that a search for the nearest
// entry can stop once the difference in lightness alone is too large.
class LabPalette {
public:
    explicit LabPalette(const std::vector<colour::Lab> &entries)
    {
        for (std::size_t j = 0; j < entries.size(); ++j)
            m_entries.push_back({entries[j], j});
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry &a, const Entry &b) { return a.lab[0] < b.lab[0]; });
    }

    // The N entries nearest to lab, nearest first; positions past
    // the palette's size hold kNone.
    template <std::size_t N>
    void nearest(const colour::Lab &lab, std::array<std::pair<float, std::size_t>, N> &best) const
    {
        // The huge distances keep both directions open until N entries have been found or the
        // palette runs out.
        best.fill({std::numeric_limits<float>::max(), kNone});
        const auto start = std::lower_bound(m_entries.begin(), m_entries.end(), lab[0],
                                            [](const Entry &e, float l) { return e.lab[0] < l; });
        auto up = start;
        auto down = start;
        bool upOpen = up != m_entries.end(), downOpen = down != m_entries.begin();
        while (upOpen || downOpen) {
            if (upOpen) {
                const float dl = up->lab[0] - lab[0];
                // The squared lightness step is a lower bound of the distance and grows along the
                // walk: with 9 as the worst kept, an entry 4 lighter gives 16 and closes this
                // side.
                if (dl * dl >= best.back().first) {
                    upOpen = false;
                } else {
                    offer(best, distance2(lab, up->lab), up->index);
                    upOpen = ++up != m_entries.end();
                }
            }
            if (downOpen) {
                // down stands one past the next entry, so it equals begin when nothing is left
                // below.
                const auto e = down - 1;
                const float dl = lab[0] - e->lab[0];
                if (dl * dl >= best.back().first) {
                    downOpen = false;
                } else {
                    offer(best, distance2(lab, e->lab), e->index);
                    downOpen = --down != m_entries.begin();
                }
            }
        }
    }

    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    // The square of the plain CIELAB distance.
    static float distance2(const colour::Lab &x, const colour::Lab &y)
    {
        const float d0 = x[0] - y[0], d1 = x[1] - y[1], d2 = x[2] - y[2];
        return d0 * d0 + d1 * d1 + d2 * d2;
    }

private:
    struct Entry {
        colour::Lab lab;
        std::size_t index;
    };

    template <std::size_t N>
    static void offer(std::array<std::pair<float, std::size_t>, N> &best, float d, std::size_t j)
    {
        if (d >= best.back().first)
            return;
        std::size_t k = N - 1;
        // Larger distances shift back and the last drops out: offering 3 to 1, 4, 9 leaves 1, 3,
        // 4.
        for (; k > 0 && best[k - 1].first > d; --k)
            best[k] = best[k - 1];
        best[k] = {d, j};
    }

    std::vector<Entry> m_entries;
};
