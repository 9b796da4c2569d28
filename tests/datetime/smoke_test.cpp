/*
 * Checks that datafile/vqr.h compiles and provides an 8-byte DT::date.
 */
#include <gtest/gtest.h>

#include "datafile/vqr.h"

TEST(Headers, Compile) { EXPECT_EQ(sizeof(DT::date), 8u); }
