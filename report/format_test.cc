/*
 * Checks that a ledger just reset reports a ratio of exactly 1.
 */
#include "engine/factor_ledger.h"

#include <gtest/gtest.h>

namespace kestor {
namespace {
TEST(FormatTest, Placeholder) {
  FactorLedger ledger;
  ledger.reset();
  EXPECT_EQ(ledger.ratio(), 1.0);
}
}  // namespace
}  // namespace kestor
