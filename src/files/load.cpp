// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/load.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/model/keymap.h"
#include "core/panel/panel.h"
#include "files/image.h"
#include "files/name_prompt.h"
#include "files/text_form.h"
#include "platform/os/safe_path.h"
#include "platform/os/unique_fd.h"
#include "screen/draw.h"
#include "screen/windows.h"

namespace {

// End of file (or a read error) reads as 0xFF, which no check accepts.
uint8_t next_byte(FILE* file) {
    int c = fgetc(file);
    return c == EOF ? 0xFF : static_cast<uint8_t>(c);
}

// The whole file as text; false when it is larger than any text form or cannot be read.
bool read_text(FILE* file, std::string* text) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) {
        text->append(chunk, n);
        // Checked after each chunk, so an oversized file is given up early instead of being read
        // whole into memory.
        if (text->size() > TEXT_FORM_MAX_SIZE) return false;
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    return !ferror(file);
}

const char* const LOAD_ERROR_TEXT = "Load data error!!!  | Press any key to continue";

// The key map a text form holds, apart from the screen's: its captions go onto the screen's map
// with the image, which cannot carry them.
KEYMAP_SET text_form_map;

}  // namespace

FILE* open_regular_file(const char* name) {
    platform::UniqueFd fd(platform::open_regular_for_reading(name));
    FILE* file = fd ? fdopen(fd.get(), "rb") : nullptr;
    if (file) fd.release();  // the stream's from now on
    return file;
}

// Copies bytes up to and including the first end marker; what follows it in the file is ignored.
// `buff` must hold DISK_BUFF_SIZE bytes. A file without an end marker reads on as 0xFF until the
// buffer is full and is then refused, while a marker as the very last byte that fits is accepted.
int read_disk_image(FILE* file, uint8_t* buff) {
    uint8_t byte = next_byte(file);
    if (byte != MARK_CONFIG) return DISK_NOT_AN_IMAGE;
    int i = 0;
    for (;;) {
        buff[i++] = byte;
        if (byte == MARK_END || i == DISK_BUFF_SIZE) break;
        byte = next_byte(file);
    }
    return byte == MARK_END ? DISK_READ_OK : DISK_NOT_AN_IMAGE;
}

int get_disk_buff(char* name, uint8_t* buff, std::string* text, int* open_errno) {
    show_name_prompt("Load from file  |  Input file name: ");
    if (get_name(name) == 0x1B) return DISK_NAME_ESCAPED;
    return read_key_map_file(name, buff, text, open_errno);
}

int read_key_map_file(const char* name, uint8_t* buff, std::string* text, int* open_errno) {
    FILE* file = open_regular_file(name);
    if (!file) {
        *open_errno = errno;
        set_status_bar("Cannot open file", main_win_handler);
        return DISK_CANNOT_OPEN;
    }
    set_status_bar("Open file OK", main_win_handler);
    int first = fgetc(file);
    if (first != EOF) ungetc(first, file);
    MAP_FILE_FORM form = map_file_form(first);
    int result;
    if (text && form != MAP_FILE_IMAGE)
        result =
            form == MAP_FILE_TEXT && read_text(file, text) ? DISK_TEXT_FORM : DISK_NOT_AN_IMAGE;
    else
        result = read_disk_image(file, buff);
    fclose(file);
    return result;
}

int load_disk_image(const uint8_t* buff) {
    init_kb_map_table();
    return parse_disk_buff(buff, DISK_BUFF_SIZE, FILE_SCAN_LIMIT, false, gKeymapSet);
}

namespace {

// What Alt+L does with the file it has read (or failed to): takes the map in and tells the
// outcome. `name` becomes the key map's file once its map is taken in; `open_errno` says why it
// could not be opened. `ok_waits`: "Load data OK!" waits for a key.
void take_loaded_file(int result, const char* name, int open_errno, uint8_t* buff,
                      const std::string& text, bool ok_waits) {
    empty_keymap_set(&text_form_map);  // a key map file loads without captions
    if (result == DISK_TEXT_FORM) {
        char reason[TEXT_FORM_REASON_SIZE];
        if (!text_form_to_image(text, buff, reason, &text_form_map)) {
            set_status_bar_reason(LOAD_ERROR_TEXT, reason, status_bar_handler);
            set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
            return;
        }
        result = DISK_READ_OK;
    }
    switch (result) {
        case DISK_NAME_ESCAPED:
            break;
        case DISK_CANNOT_OPEN: {
            char reason[REASON_SIZE];
            file_failure_reason(open_errno, reason);
            set_status_bar_reason("Cannot open the file!!! | Press any key to continue", reason,
                                  status_bar_handler);
            break;
        }
        case DISK_NOT_AN_IMAGE:
            set_status_bar1(LOAD_ERROR_TEXT, status_bar_handler);
            break;
        default:
            load_disk_image(buff);
            copy_captions(text_form_map, &gKeymapSet);
            note_keymap_kept();
            remember_map_file_name(name);
            int left = content_memory_left(gKeymapSet);
            show_main_counter(left, main_win_handler);
            if (left < 0) {
                // The loaded key map stays; the message comes while the old map is still drawn.
                char reason[REASON_SIZE];
                snprintf(reason, sizeof reason, "loaded, but %d byte%s over the keypad's memory",
                         -left, left == -1 ? "" : "s");
                set_status_bar_reason(LOAD_ERROR_TEXT, reason, status_bar_handler);
                set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
                set_active_window(main_win_handler);
                draw_kb_map_table();
                return;
            }
            set_active_window(main_win_handler);
            draw_kb_map_table();
            if (ok_waits)
                set_status_bar1("Load data OK!  | Press any key to continue ", status_bar_handler);
            break;
    }
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
}

}  // namespace

int load_from_file() {
    uint8_t buff[DISK_BUFF_SIZE];
    std::string text;
    char name[NAME_BUFF_SIZE];
    int open_errno = 0;
    int result = get_disk_buff(name, buff, &text, &open_errno);
    take_loaded_file(result, name, open_errno, buff, text, true);
    return 0;
}

void load_start_file(const char* name) {
    uint8_t buff[DISK_BUFF_SIZE];
    std::string text;
    int open_errno = 0;
    int result = read_key_map_file(name, buff, &text, &open_errno);
    take_loaded_file(result, name, open_errno, buff, text, false);
}
