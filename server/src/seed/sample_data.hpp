#pragma once

#include "app/store.hpp"

namespace velmora {

// Gives a new account its default areas and a small sample of activities and entries (today and
// over the past week, all finished before `now`), so the first screens have something to show.
void create_sample_data(Store& store, const User& user, std::int64_t now);

// Fills an account for load measurements: `areas` areas, `activities` activities and `days` days
// of back-to-back entries from 08:00, ending before `now`.
void create_benchmark_data(Store& store, const User& user, std::int64_t now, int areas,
                           int activities, int days, int entries_per_day = 10);

}  // namespace velmora
