// tests/refinement/ReportRenderTest.cpp
#include <gtest/gtest.h>
