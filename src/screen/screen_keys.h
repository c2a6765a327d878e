// The keys of the key map screen, one row a key: what it does, the undo step it makes and its
// entry in the help box. The navigator (windowproc) binds each action to its command and names
// the undo steps from here; the help box (create_help_window) is drawn from the entries, so a key
// and its help never part.
#pragma once

#include <cstdint>

#include "screen/input.h"

// What a key asks of the navigator; windowproc binds each to its command.
enum class KEY_ACTION : uint8_t {
    UNDO,
    REDO,
    SELECT,           // a click: the key clicked becomes the current one
    SELECT_AND_EDIT,  // a double click: the same, and its editor opens
    QUIT,
    COPY,
    PASTE,
    NOTHING,  // a key taken without a beep
    MOVE_UP,
    MOVE_DOWN,
    MOVE_LEFT,
    MOVE_RIGHT,
    DELETE,
    SCAN_EDITOR,
    ASCII_EDITOR,
    SPECIAL_EDITOR,
    CONFIG,
    WRITE,
    READ,
    SAVE,
    LOAD,
    EDIT,  // the editor of the current key's kind
};

// What a command's undo step covers: nothing (it leaves the key map as it is, or is an undo or
// redo itself), the current key, or the whole map and its options.
enum class UNDO_SCOPE : uint8_t { NONE, KEY, MAP };

// Where a help entry stands: one of the box's four lines, one of its four columns.
struct HELP_PLACE {
    uint8_t line;
    uint8_t column;
};

struct SCREEN_KEY {
    uint16_t keycode;
    KEY_ACTION action;
    UNDO_SCOPE undo;
    const char* undo_name;  // the step's name on the status line ("Undone: Del on F1")
    const char* help;       // its help entry, or nullptr for a key the box does not list
    HELP_PLACE place;
};

constexpr int HELP_LINES = 4;
constexpr int HELP_COLUMNS = 4;
// The columns' first characters, counted from the start of a line, and the line's length.
constexpr int HELP_COLUMN_AT[HELP_COLUMNS] = {0, 15, 34, 49};
constexpr int HELP_LINE_LEN = 61;

inline constexpr SCREEN_KEY SCREEN_KEYS[] = {
    {KEY_CTRL_Z, KEY_ACTION::UNDO, UNDO_SCOPE::NONE, nullptr, "Undo(Ctrl+Z)", {0, 3}},
    {KEY_CTRL_Y, KEY_ACTION::REDO, UNDO_SCOPE::NONE, nullptr, "Redo(Ctrl+Y)", {1, 3}},
    {KEY_CLICK, KEY_ACTION::SELECT, UNDO_SCOPE::NONE, nullptr, nullptr, {}},
    {KEY_DOUBLE_CLICK, KEY_ACTION::SELECT_AND_EDIT, UNDO_SCOPE::KEY, "Edit", nullptr, {}},
    {KEY_ALT_X, KEY_ACTION::QUIT, UNDO_SCOPE::NONE, nullptr, "QUIT  (ALT+X)", {3, 0}},
    {KEY_ALT_C, KEY_ACTION::COPY, UNDO_SCOPE::NONE, nullptr, "Copy  (ALT+C)", {2, 2}},
    {KEY_ALT_V, KEY_ACTION::PASTE, UNDO_SCOPE::KEY, "Paste", "Paste (ALT+V)", {3, 2}},
    {KEY_F1, KEY_ACTION::NOTHING, UNDO_SCOPE::NONE, nullptr, nullptr, {}},
    {KEY_UP, KEY_ACTION::MOVE_UP, UNDO_SCOPE::NONE, nullptr, nullptr, {}},
    {KEY_DOWN, KEY_ACTION::MOVE_DOWN, UNDO_SCOPE::NONE, nullptr, nullptr, {}},
    {KEY_LEFT, KEY_ACTION::MOVE_LEFT, UNDO_SCOPE::NONE, nullptr, nullptr, {}},
    {KEY_RIGHT, KEY_ACTION::MOVE_RIGHT, UNDO_SCOPE::NONE, nullptr, nullptr, {}},
    {KEY_DEL, KEY_ACTION::DELETE, UNDO_SCOPE::KEY, "Del", "Delete  (Del)", {1, 2}},
    {KEY_ALT_N, KEY_ACTION::SCAN_EDITOR, UNDO_SCOPE::KEY, "Edit", "Scan-code (ALT+N)", {1, 1}},
    {KEY_ALT_A, KEY_ACTION::ASCII_EDITOR, UNDO_SCOPE::KEY, "Edit", "ASCII-code(ALT+A)", {0, 1}},
    {KEY_ALT_P, KEY_ACTION::SPECIAL_EDITOR, UNDO_SCOPE::KEY, "Edit", "Special   (ALT+P)", {2, 1}},
    {KEY_ALT_G, KEY_ACTION::CONFIG, UNDO_SCOPE::MAP, "Config", "Config(ALT+G)", {2, 0}},
    {KEY_ALT_W, KEY_ACTION::WRITE, UNDO_SCOPE::NONE, nullptr, "Write(ALT+W)", {3, 3}},
    {KEY_ALT_R, KEY_ACTION::READ, UNDO_SCOPE::MAP, "Read", "Read (ALT+R)", {2, 3}},
    {KEY_ALT_S, KEY_ACTION::SAVE, UNDO_SCOPE::NONE, nullptr, "Save  (ALT+S)", {1, 0}},
    {KEY_ALT_L, KEY_ACTION::LOAD, UNDO_SCOPE::MAP, "Load", "Load  (ALT+L)", {0, 0}},
    {KEY_ENTER, KEY_ACTION::EDIT, UNDO_SCOPE::KEY, "Edit", "Edit  (Enter)", {0, 2}},
};
constexpr int SCREEN_KEY_COUNT = sizeof SCREEN_KEYS / sizeof SCREEN_KEYS[0];

// The row of a key code, or nullptr for a key the screen does not take (it beeps).
constexpr const SCREEN_KEY* find_screen_key(uint16_t keycode) {
    for (const SCREEN_KEY& key : SCREEN_KEYS)
        if (key.keycode == keycode) return &key;
    return nullptr;
}

namespace screen_keys_check {

constexpr int length(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

// Each key has one row; a step that is taken has a name; each help entry has a place of its own
// and leaves two blanks before the next column (the last column ends the line).
constexpr bool table_is_sound() {
    for (int i = 0; i < SCREEN_KEY_COUNT; ++i) {
        const SCREEN_KEY& key = SCREEN_KEYS[i];
        if ((key.undo == UNDO_SCOPE::NONE) != (key.undo_name == nullptr)) return false;
        for (int j = 0; j < i; ++j)
            if (SCREEN_KEYS[j].keycode == key.keycode) return false;
        if (!key.help) continue;
        if (key.place.line >= HELP_LINES || key.place.column >= HELP_COLUMNS) return false;
        int end = key.place.column + 1 < HELP_COLUMNS ? HELP_COLUMN_AT[key.place.column + 1] - 2
                                                      : HELP_LINE_LEN;
        if (HELP_COLUMN_AT[key.place.column] + length(key.help) > end) return false;
        for (int j = 0; j < i; ++j) {
            const SCREEN_KEY& other = SCREEN_KEYS[j];
            if (other.help && other.place.line == key.place.line &&
                other.place.column == key.place.column)
                return false;
        }
    }
    return true;
}
static_assert(table_is_sound());

}  // namespace screen_keys_check
