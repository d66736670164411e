#pragma once
// main() for GoogleTest programs that need widgets: an offscreen QApplication around the tests.
#include <gtest/gtest.h>
#include <QApplication>

#define WB_GTEST_QT_MAIN()                   \
  int main(int argc, char** argv) {          \
    qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication app(argc, argv);            \
    ::testing::InitGoogleTest(&argc, argv);  \
    return RUN_ALL_TESTS();                  \
  }
