#include "WorkerEnding.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Exactly one side deletes a given-up worker, whichever ends first: neither a leak nor a
// second delete.
TEST(WorkerEnding, OneSideDeletesAGivenUpWorkerInEitherOrder) {
    WorkerEnding threadFirst;
    EXPECT_FALSE(threadFirst.ThreadEnds()) << "the owner still holds it";
    EXPECT_TRUE(threadFirst.OwnerGivesUp()) << "the thread left it to the owner";

    WorkerEnding ownerFirst;
    EXPECT_FALSE(ownerFirst.OwnerGivesUp()) << "the thread still runs";
    EXPECT_TRUE(ownerFirst.ThreadEnds()) << "the owner left it to the thread";

    // Both at once, as a read returns while its owner gives up on it.
    for (int round = 0; round < 2000; ++round) {
        WorkerEnding ending;
        bool threadDeletes = false;
        std::thread worker([&] { threadDeletes = ending.ThreadEnds(); });
        const bool ownerDeletes = ending.OwnerGivesUp();
        worker.join();
        ASSERT_NE(threadDeletes, ownerDeletes) << "round " << round;
    }
}

} // namespace
