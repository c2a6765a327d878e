#include <gtest/gtest.h>

#include "editors/scan_tables.h"
#include "platform/scan_translation.h"

namespace {

// The controller's translation and the editor's KeyScanCode name the same keys twice: one must be
// the other read backwards, or a capture on an untranslated port stores another key.
TEST(ScanTranslation, IsKeyScanCodeReadBackwards) {
    // The PC/AT keys, and the GUI, menu, power, sleep and wake keys that follow E0.
    auto has_key = [](int set1) {
        return (set1 >= 0x01 && set1 <= 0x53) || (set1 >= 0x56 && set1 <= 0x58) ||
               (set1 >= 0x5B && set1 <= 0x5F) || set1 == 0x63;
    };
    for (int set1 = 0x01; set1 < 0x80; ++set1) {
        if (!has_key(set1)) continue;
        EXPECT_EQ(platform::set2_to_set1(KeyScanCode[set1]), set1) << std::hex << set1;
    }
    for (int set2 = 0; set2 < 0x100; ++set2) {
        uint8_t set1 = platform::set2_to_set1(static_cast<uint8_t>(set2));
        if (set1 == 0) continue;
        EXPECT_TRUE(has_key(set1)) << std::hex << set2;
        EXPECT_EQ(KeyScanCode[set1], set2) << std::hex << set2;
    }
}

}  // namespace
