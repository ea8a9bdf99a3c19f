// Tests of platform/win32/text_encoding.cpp: code page 932 to UTF-8 and back.
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncodingTest, CodePage932BecomesUtf8) {
    std::string utf8;
    // "STLファイルエラー": ASCII, then double-byte katakana and the long-vowel mark.
    ASSERT_TRUE(platform::cp932ToUtf8("STL\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x47\x83\x89\x81\x5b", utf8));
    EXPECT_EQ(utf8, u8"STLファイルエラー");
    ASSERT_TRUE(platform::cp932ToUtf8("", utf8));
    EXPECT_EQ(utf8, "");
}

TEST(TextEncodingTest, ALeadByteWithoutItsTrailByteIsRejected) {
    std::string utf8 = "left over";
    EXPECT_FALSE(platform::cp932ToUtf8("ab\x83", utf8));
    EXPECT_EQ(utf8, "");
}

TEST(TextEncodingTest, Utf8BecomesCodePage932WithQuestionMarksForTheRest) {
    EXPECT_EQ(platform::utf8ToCp932("W"), "W");
    EXPECT_EQ(platform::utf8ToCp932(u8"ア"), "\x83\x41");
    // An emoji and a stray continuation byte have no code page 932 form; the rest survives.
    EXPECT_EQ(platform::utf8ToCp932(u8"a😀b"), "a?b");
    EXPECT_EQ(platform::utf8ToCp932("a\x80q"), "a?q");
}

}  // namespace
