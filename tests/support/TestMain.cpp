// main() of the service and screen test binaries.
#include <gtest/gtest.h>

#include "support/NoSyncDatabase.h"
#include "support/ScratchFolder.h"

int main(int argc, char** argv)
{
    scratch::useProcessScratchFolder();
    installNoSyncDatabase();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
