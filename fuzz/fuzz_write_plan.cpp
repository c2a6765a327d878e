// SPDX-License-Identifier: GPL-3.0-or-later
// Any two key maps that fit the keypad: the runs planned from the first to the second, sent to
// the simulated keypad holding a full write of the first, leave exactly the memory that a full
// write of the second leaves there.
//
// Input: the option bytes of the first map, then edits, each a cell (of the keypad's and the
// spare), a kind, a length and that many content bytes (0 taken as 1). The first map takes the
// edits up to a byte 0xFF in place of a cell; the second is the first with the byte after that as
// its sysctrl and the edits behind it.
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/model/keymap.h"
#include "keymap_checks.h"
#include "link/program.h"
#include "link/write_plan.h"
#include "platform/ports/ports.h"
#include "platform/terminal/clock.h"
#include "sim/controller.h"
#include "sim/keypad.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    std::optional<uint8_t> next() {
        if (at == size) return std::nullopt;
        return data[at++];
    }
};

KEYMAP& cell(KEYMAP_SET* map, int index) {
    if (index == KEYPAD_CELLS) return map->key[SPARE_ROW][SPARE_COL];
    return map->key[index / KEYPAD_COLS][index % KEYPAD_COLS];
}

// Edits until the input ends or a cell byte is 0xFF.
void edit(Input* input, KEYMAP_SET* map) {
    for (;;) {
        std::optional<uint8_t> which = input->next();
        if (!which || *which == 0xFF) return;
        std::optional<uint8_t> kind = input->next(), length = input->next();
        if (!kind || !length) return;
        KEYMAP& key = cell(map, *which % (KEYPAD_CELLS + 1));
        memset(key.keyvalue, 0, sizeof key.keyvalue);
        key.attr = *kind % 4;
        for (int i = 0; i < *length && i < MAX_CONTENT; ++i) {
            std::optional<uint8_t> byte = input->next();
            if (!byte) return;
            key.keyvalue[i] = *byte ? *byte : 1;
        }
    }
}

KEYMAP_SET first, second;
KEYPAD_IMAGE held, wanted;
WRITE_PLAN plan;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Input input = {data, size, 2};
    empty_keymap_set(&first);
    first.sysctrl = data[0];
    first.mcrctrl = data[1];
    edit(&input, &first);
    second = first;
    if (std::optional<uint8_t> options = input.next()) second.sysctrl = *options;
    edit(&input, &second);
    // Every map whose contents end within the keypad, over the memory count or not.
    if (content_end_address(first) > KEYPAD_MEMORY_SIZE ||
        content_end_address(second) > KEYPAD_MEMORY_SIZE)
        return 0;

    platform::VirtualClock clock;
    platform::set_clock(&clock);
    sim::Keypad programmed(sim::new_keypad_memory(), {});
    sim::Controller controller(programmed, false);
    LINK_PORT port = link_port(controller);
    fuzz::require(send_keymap(port, first, NO_PROGRAM_PROGRESS) == KBD_ACK);
    sim::Memory before = programmed.memory();

    sim::Keypad whole(before, {});
    sim::Controller whole_controller(whole, false);
    LINK_PORT whole_port = link_port(whole_controller);
    fuzz::require(send_keymap(whole_port, second, NO_PROGRAM_PROGRESS) == KBD_ACK);

    fuzz::require(make_keypad_image(first, &held) && make_keypad_image(second, &wanted));
    plan_write(held, wanted, &plan);
    sim::Keypad partial(before, {});
    sim::Controller partial_controller(partial, false);
    LINK_PORT partial_port = link_port(partial_controller);
    fuzz::require(send_runs(partial_port, wanted, plan.runs, plan.count, NO_PROGRAM_PROGRESS) ==
                  KBD_ACK);
    fuzz::require(partial.memory() == whole.memory());
    fuzz::require(plan.count > 0 || before == whole.memory());

    platform::set_clock(nullptr);
    return 0;
}
