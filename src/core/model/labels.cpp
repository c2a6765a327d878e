// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/labels.h"

namespace {

// Builds, at compile time, the table that gives each scan-code byte a label of three characters.
// build_labels first gives all 256 entries a hexadecimal label and then writes the named ones over
// them, so a byte missing from the list still has a label. At run time a look-up is plain indexing
// by the byte.
struct NamedLabel {
    uint8_t byte;
    const char* label;
};

// Each label needs three characters, as the copy takes exactly that many. Labels may repeat, for
// example "(5)" for 0x2E and 0x73, so a label does not lead back to one byte.
constexpr NamedLabel kNamedLabels[] = {
    {0x01, "F9."}, {0x03, "F5."}, {0x04, "F3."}, {0x05, "F1."},  {0x06, "F2."}, {0x07, "F12"},
    {0x09, "F10"}, {0x0A, "F8."}, {0x0B, "F6."}, {0x0C, "F4."},  {0x0D, "TAB"}, {0x0E, "(`)"},
    {0x11, "ALT"}, {0x12, "LSH"}, {0x14, "CTL"}, {0x15, "(Q)"},  {0x16, "(1)"}, {0x1A, "(Z)"},
    {0x1B, "(S)"}, {0x1C, "(A)"}, {0x1D, "(W)"}, {0x1E, "(2)"},  {0x1F, "LWn"}, {0x21, "(C)"},
    {0x22, "(X)"}, {0x23, "(D)"}, {0x24, "(E)"}, {0x25, "(4)"},  {0x26, "(3)"}, {0x27, "RWn"},
    {0x29, "SPC"}, {0x2A, "(V)"}, {0x2B, "(F)"}, {0x2C, "(T)"},  {0x2D, "(R)"}, {0x2E, "(5)"},
    {0x2F, "Men"}, {0x31, "(N)"}, {0x32, "(B)"}, {0x33, "(H)"},  {0x34, "(G)"}, {0x35, "(Y)"},
    {0x36, "(6)"}, {0x37, "Pow"}, {0x3A, "(M)"}, {0x3B, "(J)"},  {0x3C, "(U)"}, {0x3D, "(7)"},
    {0x3E, "(8)"}, {0x3F, "Slp"}, {0x41, "(,)"}, {0x42, "(K)"},  {0x43, "(I)"}, {0x44, "(O)"},
    {0x45, "(0)"}, {0x46, "(9)"}, {0x49, "(.)"}, {0x4A, "(/)"},  {0x4B, "(L)"}, {0x4C, "(;)"},
    {0x4D, "(P)"}, {0x4E, "(-)"}, {0x52, "(')"}, {0x54, "([)"},  {0x55, "(=)"}, {0x58, "CAP"},
    {0x59, "RSH"}, {0x5A, "CR."}, {0x5B, "(])"}, {0x5D, "(\\)"}, {0x5E, "WUp"}, {0x66, "BKS"},
    {0x68, "Brk"}, {0x69, "END"}, {0x6B, "LtA"}, {0x6C, "Hom"},  {0x70, "INS"}, {0x71, "DEL"},
    {0x72, "DnA"}, {0x73, "(5)"}, {0x74, "RtA"}, {0x75, "UpA"},  {0x76, "ESC"}, {0x77, "NUM"},
    {0x78, "F11"}, {0x79, "(+)"}, {0x7A, "PgD"}, {0x7B, "(-)"},  {0x7C, "(*)"}, {0x7D, "PgU"},
    {0x7E, "SCL"}, {0x83, "F7."}, {0x88, "Prt"}, {0xC5, "Brk"},  {0xE0, "0E0"}, {0xE1, "0F0"},
    {0xE2, "Se/"}, {0xE3, "D1S"}, {0xFF, "Prt"},
};

// Every byte without a name is labelled x and its two hexadecimal digits.
constexpr ScanLabelTable build_labels() {
    // Zeroed first, which leaves a NUL behind the three characters written below.
    ScanLabelTable t{};
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        t.labels[b][0] = 'x';
        // The high digit comes first: 0x5C, which has no name, becomes "x5C".
        t.labels[b][1] = digits[b >> 4];
        t.labels[b][2] = digits[b & 15];
    }
    for (const NamedLabel& named : kNamedLabels)
        for (int i = 0; i < 3; ++i) t.labels[named.byte][i] = named.label[i];
    return t;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; constexpr alone would
// keep it local to this source.
constexpr ScanLabelTable HostScan_Asc = build_labels();
