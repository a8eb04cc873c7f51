#include <gtest/gtest.h>

#include "files/HTTPTransfer.h"

namespace {

TEST(HTTPTransfer, NumbersAdvanceAndDestructionDoesNotWait)
{
    auto a = std::make_unique<Fw::HTTPTransfer>();
    auto b = std::make_unique<Fw::HTTPTransfer>();
    EXPECT_EQ(b->TransferNumber(), a->TransferNumber() + 1);
    EXPECT_FALSE(a->IsRunning());
    a.reset(); // returns at once: no transfer thread was ever started
    b.reset();
}

} // namespace
