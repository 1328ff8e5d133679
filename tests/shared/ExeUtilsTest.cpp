#include <gtest/gtest.h>
TEST(ExeUtils, Placeholder) {}
