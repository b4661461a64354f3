#pragma once

#include <string>
#include <vector>

#include "batch/entity_diff.h"
#include "batch/entity_input.h"

namespace vantor::batch {

struct DiffOutcome {
    EntityInput a;  // their texts without the model's records: the sides hold what diff needs
    EntityInput b;
    DiffSide sideA;
    DiffSide sideB;
    EntityDiff diff;  // views into a's and b's texts
    // Why the inputs could not be compared, a sentence each (a's first); empty when they were.
    std::vector<std::string> failures;
};

// Reads the two inputs at once and compares their entities. Two texts that would not fit in
// memory together are refused before they are read, each named.
void diffFiles(const std::string& pathA, const std::string& pathB, DiffOutcome& outcome);

}  // namespace vantor::batch
