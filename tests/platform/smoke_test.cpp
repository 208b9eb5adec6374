/*
 * Checks that running the engine three times advances its frame counter to three.
 */
#include <gtest/gtest.h>
#include "platform/engine.h"
TEST(Smoke, Ticks) { ink::Engine e({}); e.run(3); EXPECT_EQ(e.time().frame, 3u); }
