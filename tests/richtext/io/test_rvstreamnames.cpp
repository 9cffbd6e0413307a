/*
 * Checks how a list of identifiers maps values to names and back, and how bit sets map to lists of
 * member names and back. Lookups by name ignore case; an unknown name gives -1 or raises the
 * caller's flag.
 */
#include "richtext/io/RVStreamNames.h"

#include <gtest/gtest.h>

using namespace tavolin;

namespace {
// A name's index in the list is its value: rvaLeft 0, rvaRight 1, rvaCenter 2.
const RVIdentNames kNames = {"rvaLeft", "rvaRight", "rvaCenter"};
}

TEST(RVStreamNames, ValuesAndIdentifiersBothWays) {
  EXPECT_EQ(IdentOfValue(0, kNames), "rvaLeft");
  EXPECT_EQ(IdentOfValue(2, kNames), "rvaCenter");
  // Past the list: the fallback, nothing without one.
  EXPECT_TRUE(IdentOfValue(3, kNames).isNull());
  EXPECT_TRUE(IdentOfValue(-1, kNames).isNull());
  EXPECT_EQ(IdentOfValue(7, kNames, "rvaLeft"), "rvaLeft");
  EXPECT_EQ(ValueOfIdent("rvaRight", kNames), 1);
  EXPECT_EQ(ValueOfIdent("RVACENTER", kNames), 2);
  EXPECT_EQ(ValueOfIdent("rvaJustify", kNames), -1);
  EXPECT_EQ(ValueOfIdent("", kNames), -1);
}

TEST(RVStreamNames, SetsKeepKnownMembersAndFlagUnknownOnes) {
  // Bit i stands for name i, so 0b101 gives the first and third names, in list order.
  EXPECT_EQ(SetMembers(0b101, kNames), (QList<QByteArray>{"rvaLeft", "rvaCenter"}));
  EXPECT_TRUE(SetMembers(0, kNames).isEmpty());
  EXPECT_EQ(SetMembers(0b1000, kNames), QList<QByteArray>());  // a bit past the list names nothing
  bool unknown = false;
  EXPECT_EQ(SetBits({"rvaCenter", "RVALEFT"}, kNames, &unknown), 0b101u);
  EXPECT_FALSE(unknown);
  EXPECT_EQ(SetBits({"rvaRight", "rvaJustify"}, kNames, &unknown), 0b010u);
  EXPECT_TRUE(unknown);
  EXPECT_EQ(SetBits({"rvaJustify"}, kNames), 0u);  // without a flag to set
  // Every set of the three names, bits 0 to 7, comes back unchanged.
  for (unsigned bits = 0; bits < 8; ++bits) EXPECT_EQ(SetBits(SetMembers(bits, kNames), kNames), bits) << bits;
}
