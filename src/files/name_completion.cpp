// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/name_completion.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The names listed and compared: enough for one status line of choices; the count goes on past
// them.
constexpr int LISTED_MAX = 64;
constexpr int ENTRY_NAME_SIZE = 256;

struct MATCHES {
    char names[LISTED_MAX][ENTRY_NAME_SIZE];
    bool folder[LISTED_MAX];
    int listed;
    int count;
    char common[ENTRY_NAME_SIZE];  // what every name that matches begins with
    bool only_is_folder;           // the first match, when it is the only one
};

bool typeable(char c) {
    return c >= 0x20 && c <= 0x7E;
}

// The folder a name is taken from, and where its last part begins.
int last_part_at(const char* name, int length) {
    for (int i = length - 1; i >= 0; --i)
        if (name[i] == '/') return i + 1;
    return 0;
}

void find_matches(const char* folder, const char* prefix, int prefix_length, MATCHES* m) {
    m->listed = m->count = 0;
    m->common[0] = 0;
    DIR* dir = opendir(folder);
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const char* entry_name = entry->d_name;
        if (strncmp(entry_name, prefix, static_cast<size_t>(prefix_length)) != 0) continue;
        if (entry_name[0] == '.' && prefix_length == 0) continue;
        if (!strcmp(entry_name, ".") || !strcmp(entry_name, "..")) continue;
        struct stat st;
        bool is_folder = fstatat(dirfd(dir), entry_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        if (m->count == 0) {
            snprintf(m->common, sizeof m->common, "%s", entry_name);
            m->only_is_folder = is_folder;
        } else {
            size_t same = 0;
            while (m->common[same] && m->common[same] == entry_name[same]) ++same;
            m->common[same] = 0;
        }
        if (m->listed < LISTED_MAX) {
            snprintf(m->names[m->listed], ENTRY_NAME_SIZE, "%s", entry_name);
            m->folder[m->listed] = is_folder;
            ++m->listed;
        }
        ++m->count;
    }
    closedir(dir);
}

void list_choices(MATCHES* m, char* choices, int choices_size) {
    int order[LISTED_MAX];
    for (int i = 0; i < m->listed; ++i) order[i] = i;
    std::sort(order, order + m->listed,
              [m](int a, int b) { return strcmp(m->names[a], m->names[b]) < 0; });
    char more[32];
    snprintf(more, sizeof more, "  ... (%d in all)", m->count);
    const int room = choices_size - 1 - static_cast<int>(strlen(more));
    int used = 0;
    choices[0] = 0;
    for (int i = 0; i < m->listed; ++i) {
        char shown[ENTRY_NAME_SIZE];
        printable_tail(m->names[order[i]], shown, sizeof shown);
        char item[ENTRY_NAME_SIZE + 4];
        snprintf(item, sizeof item, "%s%s%s", i ? "  " : "", shown, m->folder[order[i]] ? "/" : "");
        int item_length = static_cast<int>(strlen(item));
        bool last = i + 1 == m->listed && m->listed == m->count;
        if (used + item_length > (last ? choices_size - 1 : room)) {
            snprintf(choices + used, static_cast<size_t>(choices_size - used), "%s", more);
            return;
        }
        memcpy(choices + used, item, static_cast<size_t>(item_length) + 1);
        used += item_length;
    }
    if (m->listed < m->count)
        snprintf(choices + used, static_cast<size_t>(choices_size - used), "%s", more);
}

}  // namespace

COMPLETION complete_name(char* name, int* length, int max_chars, char* choices, int choices_size) {
    choices[0] = 0;
    int part = last_part_at(name, *length);
    char folder[ENTRY_NAME_SIZE * 16];
    if (part == 0)
        snprintf(folder, sizeof folder, ".");
    else
        snprintf(folder, sizeof folder, "%.*s", part, name);
    MATCHES m;
    find_matches(folder, name + part, *length - part, &m);
    if (m.count == 0) return COMPLETION::NONE;

    // What can be added: the common beginning up to its first byte that cannot be typed, and a
    // folder's '/' when one name matches and all of it is typed.
    int prefix_length = *length - part;
    int add_end = prefix_length;
    while (m.common[add_end] && typeable(m.common[add_end])) ++add_end;
    bool whole = m.common[add_end] == 0;
    int added = add_end - prefix_length;
    bool slash = m.count == 1 && whole && m.only_is_folder;
    if (*length + added + (slash ? 1 : 0) > max_chars) return COMPLETION::NONE;
    if (added > 0 || slash) {
        memcpy(name + *length, m.common + prefix_length, static_cast<size_t>(added));
        *length += added;
        if (slash) name[(*length)++] = '/';
        name[*length] = 0;
        return COMPLETION::EXTENDED;
    }
    // One name that cannot be typed whole is listed, so that the user sees it.
    if (m.count == 1 && whole) return COMPLETION::NONE;
    list_choices(&m, choices, choices_size);
    return COMPLETION::CHOICES;
}

void printable_tail(const char* text, char* shown, int size) {
    int length = static_cast<int>(strlen(text));
    int from = 0;
    int at = 0;
    if (length > size - 1) {
        from = length - (size - 4);
        memcpy(shown, "...", 3);
        at = 3;
    }
    for (int i = from; i < length; ++i) shown[at++] = typeable(text[i]) ? text[i] : '?';
    shown[at] = 0;
}
