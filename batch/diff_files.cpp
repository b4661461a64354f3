#include "batch/diff_files.h"

#include <new>
#include <thread>

#include "batch/memory_budget.h"

namespace vantor::batch {

void diffFiles(const std::string& pathA, const std::string& pathB, DiffOutcome& outcome) {
    // Both are held at once, so each may take half of what there is.
    const std::int64_t budget = memoryBudget() / 2;
    std::string whyA;
    std::string whyB;
    bool loadedA = false;
    bool loadedB = false;
    {
        // The two inputs are read at once; each read is independent of the other.
        std::jthread readA([&] {
            loadedA = loadEntityInput(pathA, outcome.a, whyA, budget, outcome.sideA,
                                      entities::KeptBytes::All);
        });
        loadedB = loadEntityInput(pathB, outcome.b, whyB, budget, outcome.sideB,
                                  entities::KeptBytes::All);
    }
    if (!loadedA) {
        outcome.failures.push_back(whyA);
    }
    if (!loadedB) {
        outcome.failures.push_back(whyB);
    }
    if (!outcome.failures.empty()) {
        return;
    }
    outcome.sideA.attach(outcome.a.text.text());
    outcome.sideB.attach(outcome.b.text.text());
    try {
        outcome.diff = diffEntities(outcome.sideA, outcome.sideB);
    } catch (const std::bad_alloc&) {
        outcome.diff = EntityDiff();
        outcome.failures.push_back("There is not enough memory to compare [" + pathA + "] and [" +
                                   pathB + "].");
    }
}

}  // namespace vantor::batch
