// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/help_screen.h"

#include "platform/terminal/console.h"
#include "screen/colours.h"
#include "screen/input.h"
#include "screen/screen_keys.h"

namespace {

// The groups flow down three columns of the rows between the title and the last line; a group
// stays in one column, a blank line before each but a column's first.
constexpr int FIRST_ROW = 2;
constexpr int ROWS = con::kRows - 2;
constexpr int COLUMNS = 3;
constexpr int COLUMN_WIDTH = con::kColumns / COLUMNS;
constexpr int GROUP_COUNT = sizeof HELP_GROUPS / sizeof HELP_GROUPS[0];

// A blank between the columns.
static_assert(KEY_NAME_LEN + 1 + ABOUT_LEN < COLUMN_WIDTH);

const char* const TITLE = " vrn718: the keys of every window";
const char* const CLOSE_TEXT = "Press any key to close the help";

// Its title and a line a key.
constexpr int group_height(const HELP_GROUP& group) {
    int height = 1;
    for (const SCREEN_KEY& key : SCREEN_KEYS)
        if (key.windows == group.windows) ++height;
    return height;
}

struct SPOT {
    int column, row;  // 0-based, row counted from FIRST_ROW
};

// Where group `index` starts.
constexpr SPOT group_spot(int index) {
    SPOT spot = {0, 0};
    for (int i = 0;; ++i) {
        int height = group_height(HELP_GROUPS[i]);
        int gap = spot.row == 0 ? 0 : 1;
        if (spot.row + gap + height > ROWS) {
            ++spot.column;
            spot.row = 0;
            gap = 0;
        }
        spot.row += gap;
        if (i == index) return spot;
        spot.row += height;
    }
}

constexpr bool every_group_fits() {
    for (int i = 0; i < GROUP_COUNT; ++i)
        if (group_height(HELP_GROUPS[i]) > ROWS || group_spot(i).column >= COLUMNS) return false;
    return true;
}
static_assert(every_group_fits());

// A blank row in `attr` with `text` from its first column.
void fill_row(int row, uint8_t attr, const char* text) {
    con::set_window(1, row, con::kColumns, row);
    con::set_attr(attr);
    con::clear_window();
    con::write_text(text);
}

void draw_group(const HELP_GROUP& group, SPOT spot) {
    int x = 1 + spot.column * COLUMN_WIDTH;
    int y = FIRST_ROW + spot.row;
    con::set_window(1, 1, con::kColumns, con::kRows);
    con::set_attr(YELLOW_ON_BLUE);
    con::goto_xy(x, y);
    con::write_text(group.title);
    con::set_attr(WHITE_ON_BLUE);
    for (const SCREEN_KEY& key : SCREEN_KEYS) {
        if (key.windows != group.windows) continue;
        con::goto_xy(x, ++y);
        con::printf("%-*s %s", KEY_NAME_LEN, key_name(key.keycode), key.about);
    }
}

}  // namespace

void show_help_screen() {
    const con::Screen saved = con::screen();
    fill_row(1, WHITE_ON_GREEN, TITLE);
    for (int row = FIRST_ROW; row < FIRST_ROW + ROWS; ++row) fill_row(row, WHITE_ON_BLUE, "");
    for (int i = 0; i < GROUP_COUNT; ++i) draw_group(HELP_GROUPS[i], group_spot(i));
    fill_row(con::kRows, WHITE_ON_GREEN, CLOSE_TEXT);
    get_key();
    // The bell count is the console's record of what was rung, not part of the picture.
    unsigned bells = con::screen().bells;
    con::screen() = saved;
    con::screen().bells = bells;
}
