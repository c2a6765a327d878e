// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/model/keymap.h"
#include "files/image.h"
#include "files/name_completion.h"
#include "files/name_prompt.h"
#include "files/text_form.h"
#include "platform/os/file_replace.h"
#include "screen/windows.h"

namespace {

// Where the file went, on the line after the outcome's.
void tell_path_written(const char* name) {
    char path[NAME_BUFF_SIZE];
    if (!path_of_name(name, path)) return;
    char shown[NAME_BUFF_SIZE];
    printable_tail(path, shown, sizeof shown);
    char line[NAME_BUFF_SIZE + 16];
    snprintf(line, sizeof line, "Written to %s", shown);
    set_status_bar_lines(line, main_win_handler, false);
}

}  // namespace

void save_to_file() {
    // The image is taken before the name is asked, so the file holds the key map as it was when
    // the command started.
    uint8_t buff[DISK_BUFF_SIZE];
    int length = sort_disk_buff(buff, sizeof buff, gKeymapSet);
    if (length < 0) {
        // Only a long content on the spare cell, repeated for each of its key numbers, gets here.
        set_status_bar1("Error,Key map too large for a file | Press any key to continue",
                        main_win_handler);
        set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
        return;
    }
    show_name_prompt("Save to file  |  Input file name: ");
    char name[NAME_BUFF_SIZE];
    if (get_name(name, map_file_name) == 0x1B) {
        set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
        return;
    }
    // The file ends with the first end marker.
    const void* end = memchr(buff, MARK_END, static_cast<size_t>(length));
    size_t file_length = static_cast<size_t>(static_cast<const uint8_t*>(end) - buff) + 1;
    FileWriteResult result = is_text_form_name(name)
                                 ? write_text_form(name, gKeymapSet)
                                 : write_file_replacing(name, buff, file_length);
    char reason[REASON_SIZE];
    file_failure_reason(errno, reason);
    switch (result) {
        case FILE_CANNOT_OPEN:
            set_status_bar_reason("Cannot open the file  | Press any key to continue", reason,
                                  main_win_handler);
            break;
        case FILE_WRITE_ERROR:
            set_status_bar_reason("Write to file error!  | Press any key to continue", reason,
                                  main_win_handler);
            break;
        case FILE_WRITE_OK:
            note_keymap_kept();
            remember_map_file_name(name);
            set_status_bar1("Write to file OK!  | Press any key to continue!", main_win_handler);
            tell_path_written(name);
            break;
    }
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
}
