// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of every window of the screen, one row a key and the windows where it does one thing:
// what it does on the key map, the undo step it makes there, its entry in the help box of those
// windows and its line on the help screen (F1). The navigator (windowproc) binds each action to
// its command and names the undo steps from here; the editors and the options window act on
// their keys themselves. The help box (create_help_window) and the help screen
// (show_help_screen) are drawn from the rows, so a key and its help never part.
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
    HELP,  // the help screen
    // A key of the editors or the options window, which act on it themselves.
    IN_WINDOW,
};

// The windows that take keys, as bits: a row holds in each window whose bit it has.
enum SCREEN_WINDOW : uint8_t {
    KEY_MAP_WINDOW = 1 << 0,
    SCAN_EDITOR_WINDOW = 1 << 1,
    ASCII_EDITOR_WINDOW = 1 << 2,
    SPECIAL_EDITOR_WINDOW = 1 << 3,
    OPTIONS_WINDOW = 1 << 4,
};
constexpr uint8_t LINE_EDITORS = SCAN_EDITOR_WINDOW | ASCII_EDITOR_WINDOW;
constexpr uint8_t EVERY_WINDOW =
    KEY_MAP_WINDOW | LINE_EDITORS | SPECIAL_EDITOR_WINDOW | OPTIONS_WINDOW;

// What a command's undo step covers: nothing (it leaves the key map as it is, or is an undo or
// redo itself), the current key, or the whole map and its options.
enum class UNDO_SCOPE : uint8_t { NONE, KEY, MAP };

// Where a help entry stands: one of the box's four lines, one of its four columns; or on its top
// border, at the right (line HELP_ON_BORDER).
struct HELP_PLACE {
    uint8_t line;
    uint8_t column;
};

struct SCREEN_KEY {
    uint8_t windows;  // SCREEN_WINDOW bits
    uint16_t keycode;
    KEY_ACTION action;
    UNDO_SCOPE undo;
    const char* undo_name;  // the step's name on the status line ("Undone: Del on F1")
    const char* help;       // its help entry, or nullptr for a key the box does not list
    HELP_PLACE place;
    const char* about;  // what it does, on the help screen after the key's name
};

constexpr int HELP_LINES = 4;
constexpr int HELP_COLUMNS = 4;
// The columns' first characters, counted from the start of a line, and the line's length.
constexpr int HELP_COLUMN_AT[HELP_COLUMNS] = {0, 15, 34, 49};
constexpr int HELP_LINE_LEN = 61;
constexpr uint8_t HELP_ON_BORDER = HELP_LINES;
constexpr int HELP_BORDER_LEN = 20;
// The help screen's lines: a key's name, a blank and what it does.
constexpr int KEY_NAME_LEN = 9;
constexpr int ABOUT_LEN = 15;

// Line and column of an entry in the box.
constexpr HELP_PLACE box(uint8_t line, uint8_t column) {
    return {line, column};
}
constexpr HELP_PLACE NOT_IN_BOX = {};
constexpr HELP_PLACE ON_BORDER = {HELP_ON_BORDER, 0};
constexpr auto NO_UNDO = UNDO_SCOPE::NONE;
constexpr auto OWN = KEY_ACTION::IN_WINDOW;

inline constexpr SCREEN_KEY SCREEN_KEYS[] = {
    // The key map.
    {KEY_MAP_WINDOW, KEY_UP, KEY_ACTION::MOVE_UP, NO_UNDO, nullptr, nullptr, NOT_IN_BOX, "move up"},
    {KEY_MAP_WINDOW, KEY_DOWN, KEY_ACTION::MOVE_DOWN, NO_UNDO, nullptr, nullptr, NOT_IN_BOX,
     "move down"},
    {KEY_MAP_WINDOW, KEY_LEFT, KEY_ACTION::MOVE_LEFT, NO_UNDO, nullptr, nullptr, NOT_IN_BOX,
     "move left"},
    {KEY_MAP_WINDOW, KEY_RIGHT, KEY_ACTION::MOVE_RIGHT, NO_UNDO, nullptr, nullptr, NOT_IN_BOX,
     "move right"},
    {KEY_MAP_WINDOW, KEY_CLICK, KEY_ACTION::SELECT, NO_UNDO, nullptr, nullptr, NOT_IN_BOX,
     "make it current"},
    {KEY_MAP_WINDOW, KEY_DOUBLE_CLICK, KEY_ACTION::SELECT_AND_EDIT, UNDO_SCOPE::KEY, "Edit",
     nullptr, NOT_IN_BOX, "edit it"},
    {KEY_MAP_WINDOW, KEY_ENTER, KEY_ACTION::EDIT, UNDO_SCOPE::KEY, "Edit", "Edit  (Enter)",
     box(0, 2), "its own editor"},
    {KEY_MAP_WINDOW, KEY_ALT_N, KEY_ACTION::SCAN_EDITOR, UNDO_SCOPE::KEY, "Edit",
     "Scan-code (ALT+N)", box(1, 1), "edit scan codes"},
    {KEY_MAP_WINDOW, KEY_ALT_A, KEY_ACTION::ASCII_EDITOR, UNDO_SCOPE::KEY, "Edit",
     "ASCII-code(ALT+A)", box(0, 1), "edit as ASCII"},
    {KEY_MAP_WINDOW, KEY_ALT_P, KEY_ACTION::SPECIAL_EDITOR, UNDO_SCOPE::KEY, "Edit",
     "Special   (ALT+P)", box(2, 1), "special codes"},
    {KEY_MAP_WINDOW, KEY_ALT_C, KEY_ACTION::COPY, NO_UNDO, nullptr, "Copy  (ALT+C)", box(2, 2),
     "copy content"},
    {KEY_MAP_WINDOW, KEY_ALT_V, KEY_ACTION::PASTE, UNDO_SCOPE::KEY, "Paste", "Paste (ALT+V)",
     box(3, 2), "paste it here"},
    {KEY_MAP_WINDOW, KEY_DEL, KEY_ACTION::DELETE, UNDO_SCOPE::KEY, "Del", "Delete  (Del)",
     box(1, 2), "clear the key"},
    {KEY_MAP_WINDOW, KEY_CTRL_Z, KEY_ACTION::UNDO, NO_UNDO, nullptr, "Undo(Ctrl+Z)", box(0, 3),
     "undo a change"},
    {KEY_MAP_WINDOW, KEY_CTRL_Y, KEY_ACTION::REDO, NO_UNDO, nullptr, "Redo(Ctrl+Y)", box(1, 3),
     "redo it"},
    {KEY_MAP_WINDOW, KEY_ALT_G, KEY_ACTION::CONFIG, UNDO_SCOPE::MAP, "Config", "Config(ALT+G)",
     box(2, 0), "keypad options"},
    {KEY_MAP_WINDOW, KEY_ALT_W, KEY_ACTION::WRITE, NO_UNDO, nullptr, "Write(ALT+W)", box(3, 3),
     "program keypad"},
    {KEY_MAP_WINDOW, KEY_ALT_R, KEY_ACTION::READ, UNDO_SCOPE::MAP, "Read", "Read (ALT+R)",
     box(2, 3), "read keypad"},
    {KEY_MAP_WINDOW, KEY_ALT_S, KEY_ACTION::SAVE, NO_UNDO, nullptr, "Save  (ALT+S)", box(1, 0),
     "save to a file"},
    {KEY_MAP_WINDOW, KEY_ALT_L, KEY_ACTION::LOAD, UNDO_SCOPE::MAP, "Load", "Load  (ALT+L)",
     box(0, 0), "load a file"},
    {KEY_MAP_WINDOW, KEY_ALT_X, KEY_ACTION::QUIT, NO_UNDO, nullptr, "QUIT  (ALT+X)", box(3, 0),
     "quit"},
    {KEY_MAP_WINDOW, KEY_F10, KEY_ACTION::QUIT, NO_UNDO, nullptr, "QUIT      (F10)", box(3, 1),
     "quit, as Alt+X"},
    // Every window.
    {EVERY_WINDOW, KEY_F1, KEY_ACTION::HELP, NO_UNDO, nullptr, " All keys (F1) ", ON_BORDER,
     "this screen"},
    // The scan-code editor.
    {SCAN_EDITOR_WINDOW, KEY_ESC, OWN, NO_UNDO, nullptr, "Capture (Esc)", box(0, 0),
     "capture a key"},
    {SCAN_EDITOR_WINDOW, KEY_ALT_N, OWN, NO_UNDO, nullptr, "Return(ALT+N)", box(1, 0),
     "done, keep it"},
    // The ASCII editor.
    {ASCII_EDITOR_WINDOW, KEY_ENTER, OWN, NO_UNDO, nullptr, "CR    (Enter)", box(0, 0),
     "carriage return"},
    {ASCII_EDITOR_WINDOW, KEY_ALT_A, OWN, NO_UNDO, nullptr, "Return(ALT+A)", box(1, 0),
     "done, keep it"},
    // Both line editors.
    {LINE_EDITORS, KEY_F10, OWN, NO_UNDO, nullptr, "Return  (F10)", box(2, 0), "done, keep it"},
    {LINE_EDITORS, KEY_ALT_D, OWN, NO_UNDO, nullptr, "Delay     (ALT+D)", box(0, 1),
     "store a delay"},
    {LINE_EDITORS, KEY_ALT_E, OWN, NO_UNDO, nullptr, "Layer Sep (ALT+E)", box(1, 1),
     "layer separator"},
    {LINE_EDITORS, KEY_INS, OWN, NO_UNDO, nullptr, "Ins/Ovl (Ins)", box(0, 2), "INS/OVL mode"},
    {LINE_EDITORS, KEY_BACKSPACE, OWN, NO_UNDO, nullptr, "Erase  (Bksp)", box(1, 2),
     "erase before"},
    {LINE_EDITORS, KEY_DEL, OWN, NO_UNDO, nullptr, "Delete  (Del)", box(2, 2), "erase at cursor"},
    {LINE_EDITORS, KEY_LEFT, OWN, NO_UNDO, nullptr, nullptr, NOT_IN_BOX, "cursor left"},
    {LINE_EDITORS, KEY_RIGHT, OWN, NO_UNDO, nullptr, nullptr, NOT_IN_BOX, "cursor right"},
    {LINE_EDITORS, KEY_HOME, OWN, NO_UNDO, nullptr, nullptr, NOT_IN_BOX, "to the start"},
    {LINE_EDITORS, KEY_END, OWN, NO_UNDO, nullptr, nullptr, NOT_IN_BOX, "to the end"},
    // The special-code editor.
    {SPECIAL_EDITOR_WINDOW, KEY_ALT_C, OWN, NO_UNDO, nullptr, "Caps  (ALT+C)", box(0, 0),
     "Caps Lock"},
    {SPECIAL_EDITOR_WINDOW, KEY_ALT_U, OWN, NO_UNDO, nullptr, "Num   (ALT+U)", box(1, 0),
     "Num Lock"},
    {SPECIAL_EDITOR_WINDOW, KEY_ALT_O, OWN, NO_UNDO, nullptr, "Scroll(ALT+O)", box(2, 0),
     "Scroll Lock"},
    {SPECIAL_EDITOR_WINDOW, KEY_ALT_M, OWN, NO_UNDO, nullptr, "MultShift (ALT+M)", box(0, 1),
     "multi-shift up"},
    {SPECIAL_EDITOR_WINDOW, KEY_BACKSPACE, OWN, NO_UNDO, nullptr, "Step back (Bksp)", box(1, 1),
     "step back"},
    {SPECIAL_EDITOR_WINDOW, KEY_ESC, OWN, NO_UNDO, nullptr, "Return  (Esc)", box(0, 2),
     "done, keep it"},
    {SPECIAL_EDITOR_WINDOW, KEY_F10, OWN, NO_UNDO, nullptr, "Return  (F10)", box(1, 2),
     "done, as Esc"},
    // The options window.
    {OPTIONS_WINDOW, KEY_UP, OWN, NO_UNDO, nullptr, "Choose  (Up)", box(0, 0), "option above"},
    {OPTIONS_WINDOW, KEY_DOWN, OWN, NO_UNDO, nullptr, "Choose(Down)", box(1, 0), "option below"},
    {OPTIONS_WINDOW, KEY_SPACE, OWN, NO_UNDO, nullptr, "Change    (Space)", box(0, 1),
     "switch YES/NO"},
    {OPTIONS_WINDOW, KEY_ESC, OWN, NO_UNDO, nullptr, "Return  (Esc)", box(0, 2), "done, keep them"},
    {OPTIONS_WINDOW, KEY_F10, OWN, NO_UNDO, nullptr, "Return  (F10)", box(1, 2), "done, as Esc"},
};
constexpr int SCREEN_KEY_COUNT = sizeof SCREEN_KEYS / sizeof SCREEN_KEYS[0];

// The row of a key code in a window, or nullptr for a key the window does not take (on the key
// map, it beeps).
constexpr const SCREEN_KEY* find_screen_key(uint16_t keycode, uint8_t window = KEY_MAP_WINDOW) {
    for (const SCREEN_KEY& key : SCREEN_KEYS)
        if ((key.windows & window) && key.keycode == keycode) return &key;
    return nullptr;
}

// The groups of the help screen, in its order: the rows of exactly these windows, and their
// title.
struct HELP_GROUP {
    uint8_t windows;
    const char* title;
};
inline constexpr HELP_GROUP HELP_GROUPS[] = {
    {KEY_MAP_WINDOW, "Key map"},
    {SCAN_EDITOR_WINDOW, "Scan-code editor"},
    {ASCII_EDITOR_WINDOW, "ASCII editor"},
    {LINE_EDITORS, "Both line editors"},
    {SPECIAL_EDITOR_WINDOW, "Special-code editor"},
    {OPTIONS_WINDOW, "Options window (ALT+G)"},
    {EVERY_WINDOW, "Every window"},
};

// The name of each key the rows name, as the help screen shows it.
struct KEY_NAME {
    uint16_t keycode;
    const char* name;
};
inline constexpr KEY_NAME KEY_NAMES[] = {
    {KEY_UP, "Up"},         {KEY_DOWN, "Down"},   {KEY_LEFT, "Left"},
    {KEY_RIGHT, "Right"},   {KEY_HOME, "Home"},   {KEY_END, "End"},
    {KEY_INS, "Ins"},       {KEY_DEL, "Del"},     {KEY_BACKSPACE, "Backspace"},
    {KEY_ENTER, "Enter"},   {KEY_ESC, "Esc"},     {KEY_SPACE, "Space"},
    {KEY_F1, "F1"},         {KEY_F10, "F10"},     {KEY_CTRL_Z, "Ctrl+Z"},
    {KEY_CTRL_Y, "Ctrl+Y"}, {KEY_CLICK, "Click"}, {KEY_DOUBLE_CLICK, "Dbl-click"},
    {KEY_ALT_A, "Alt+A"},   {KEY_ALT_C, "Alt+C"}, {KEY_ALT_D, "Alt+D"},
    {KEY_ALT_E, "Alt+E"},   {KEY_ALT_G, "Alt+G"}, {KEY_ALT_L, "Alt+L"},
    {KEY_ALT_M, "Alt+M"},   {KEY_ALT_N, "Alt+N"}, {KEY_ALT_O, "Alt+O"},
    {KEY_ALT_P, "Alt+P"},   {KEY_ALT_R, "Alt+R"}, {KEY_ALT_S, "Alt+S"},
    {KEY_ALT_U, "Alt+U"},   {KEY_ALT_V, "Alt+V"}, {KEY_ALT_W, "Alt+W"},
    {KEY_ALT_X, "Alt+X"},
};

// A key's name, or nullptr for one that KEY_NAMES leaves out.
constexpr const char* key_name(uint16_t keycode) {
    for (const KEY_NAME& key : KEY_NAMES)
        if (key.keycode == keycode) return key.name;
    return nullptr;
}

namespace screen_keys_check {

constexpr int length(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

// In each window a key has one row and each help entry a place of its own, which leaves two blanks
// before the next column (the last column ends the line); a step that is taken has a name; only
// the key map's rows have an action of their own; every row has a key name, a line on the help
// screen and a group there.
constexpr bool table_is_sound() {
    for (int i = 0; i < SCREEN_KEY_COUNT; ++i) {
        const SCREEN_KEY& key = SCREEN_KEYS[i];
        if ((key.undo == UNDO_SCOPE::NONE) != (key.undo_name == nullptr)) return false;
        if ((key.action == KEY_ACTION::IN_WINDOW) == ((key.windows & KEY_MAP_WINDOW) != 0))
            return false;
        if (!key_name(key.keycode) || length(key_name(key.keycode)) > KEY_NAME_LEN) return false;
        if (!key.about || length(key.about) > ABOUT_LEN) return false;
        bool grouped = false;
        for (const HELP_GROUP& group : HELP_GROUPS)
            grouped = grouped || group.windows == key.windows;
        if (!grouped) return false;
        for (int j = 0; j < i; ++j)
            if ((SCREEN_KEYS[j].windows & key.windows) && SCREEN_KEYS[j].keycode == key.keycode)
                return false;
        if (!key.help) continue;
        if (key.place.line == HELP_ON_BORDER) {
            if (length(key.help) > HELP_BORDER_LEN) return false;
        } else {
            if (key.place.line >= HELP_LINES || key.place.column >= HELP_COLUMNS) return false;
            int end = key.place.column + 1 < HELP_COLUMNS ? HELP_COLUMN_AT[key.place.column + 1] - 2
                                                          : HELP_LINE_LEN;
            if (HELP_COLUMN_AT[key.place.column] + length(key.help) > end) return false;
        }
        for (int j = 0; j < i; ++j) {
            const SCREEN_KEY& other = SCREEN_KEYS[j];
            if (other.help && (other.windows & key.windows) && other.place.line == key.place.line &&
                other.place.column == key.place.column)
                return false;
        }
    }
    return true;
}
static_assert(table_is_sound());

}  // namespace screen_keys_check
