// The main of test programs whose tests run confined jobs through the programs' runner: when the
// runner starts the test program again as its helper, it serves the job; otherwise it runs the
// tests.
#include <gtest/gtest.h>

#include "app/confined_helper.h"

int main(int argc, char** argv) {
    orv::ServeConfinedJobIfAsked(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
