// main() of the kit's test binaries (they link the kit and GoogleTest only).
#include <gtest/gtest.h>

#include "support/ScratchFolder.h"

int main(int argc, char** argv)
{
    scratch::useProcessScratchFolder();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
