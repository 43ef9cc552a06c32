#include <gtest/gtest.h>

#include "frontend/application.h"
#include "support/failing_error_presenter.h"

// The core and the programs need an application object and its event loop;
// every test runs on this one thread, as the programs do, under their error
// boundary.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TApplication app(argc, argv);
    SetApplicationErrorPresenter(FailTheRunningTest);
    return RUN_ALL_TESTS();
}
