// The tests call preparePicture, which decodes in this same program started
// again as its child.
#include "sandbox.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (const auto status = runDecodeChildIfAsked(argc, argv))
        return *status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
