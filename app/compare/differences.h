// What the records of a comparison or a fleet say about how they were measured, where they
// disagree: the lines that warn that their figures compare more than machines.
#ifndef TAMREL_APP_COMPARE_DIFFERENCES_H
#define TAMREL_APP_COMPARE_DIFFERENCES_H

#include "reader.h"

#include <string>
#include <vector>

// One group of records: a side of a comparison, or a whole fleet.
using RecordGroup = std::vector<const Record*>;

// For each fact of the measurement on which the known values of all groups' records are not
// one and the same, a line such as "Warning: the Optimized builds differ (x86-64-v3 against
// znver3): their figures compare builds as well as machines". Within a group the distinct
// values are joined by " / ", the groups by " against ". A record that does not hold the fact
// (format 1 names no target) adds no value. No line when all agree.
std::vector<std::string> record_differences(const std::vector<RecordGroup>& groups);

#endif
