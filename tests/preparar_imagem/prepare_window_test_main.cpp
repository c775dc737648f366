// The window prepares through prepare's library, which decodes in this same
// program started again as its child; then the tests run offscreen.
#include "sandbox.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (const auto status = runDecodeChildIfAsked(argc, argv))
        return *status;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
