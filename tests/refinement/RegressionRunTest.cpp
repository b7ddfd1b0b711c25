// tests/refinement/RegressionRunTest.cpp
#include <gtest/gtest.h>
