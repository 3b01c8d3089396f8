#include <gtest/gtest.h>
TEST(Merta, Placeholder) {}
