#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
  // The game stays in the "C" locale; a test that needs another sets it for itself.
  std::setlocale(LC_ALL, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
