# The README's two commands: `make run` and `make test`.
BUILD_DIR := build
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(SANITIZE),1)
BUILD_DIR := build-sanitize
CMAKE_FLAGS += -DVRN_SANITIZE=ON
endif

.PHONY: all run test bench deps build fuzz fuzz-deps install vm-test vm-deps

all: build

deps:
	@tools/ensure-deps

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR)

run: build
	$(BUILD_DIR)/vrn718 $(ARGS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j4

# make install [PREFIX=/usr/local] [DESTDIR=/staging]: the program, its manual page, its completion.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

bench: build
	@for b in $(BUILD_DIR)/bench_*; do echo "== $$b"; $$b || exit 1; done

# Fuzzing: each target is built with clang straight from the sources it needs, then run for
# FUZZ_SECONDS from the seeds in fuzz/seeds, with the corpus it grows kept under build-fuzz/.
FUZZ_SECONDS ?= 30
FUZZ_DIR := build-fuzz
FUZZ_CXXFLAGS := -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
	-Wall -Wextra -Wpedantic -Wshadow -Isrc -Ifuzz
FUZZ_SOURCES := src/files/image.cpp src/files/load.cpp src/files/name_prompt.cpp \
	src/files/text_form.cpp \
	src/link/readout.cpp src/link/channel.cpp \
	src/core/keymap.cpp src/core/panel.cpp src/core/labels.cpp \
	src/screen/windows.cpp src/screen/draw.cpp src/screen/input.cpp \
	src/platform/console.cpp src/platform/frontend.cpp src/platform/scripted_frontend.cpp \
	src/platform/key_event.cpp src/platform/clock.cpp src/platform/ports.cpp \
	src/platform/cp437.cpp src/files/file_replace.cpp \
	src/cli/keymap_text.cpp src/cli/snapshot.cpp src/cli/map_files.cpp \
	src/sim/keypad.cpp src/sim/keypad_image.cpp src/sim/keypad_memory.cpp
FUZZ_RUN = -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_DIR)/

fuzz-deps:
	@tools/ensure-deps fuzz

$(FUZZ_DIR)/%: fuzz/%.cpp fuzz/keymap_checks.h $(FUZZ_SOURCES) $(wildcard src/*/*.h) | fuzz-deps
	@mkdir -p $(FUZZ_DIR)
	clang++ $(FUZZ_CXXFLAGS) $< $(FUZZ_SOURCES) -o $@

# The longest inputs hold an image that fills the whole buffer: as a file, and in transfer form.
# A text key map of every key fits in 20000 bytes; a programming run of a full keypad in 5000.
FUZZ_TARGETS := fuzz_image_file fuzz_readout_stream fuzz_keymap_text fuzz_sim_keypad
fuzz: $(addprefix $(FUZZ_DIR)/,$(FUZZ_TARGETS))
	@mkdir -p $(addprefix $(FUZZ_DIR)/corpus-,image readout text keypad)
	$(FUZZ_DIR)/fuzz_image_file $(FUZZ_RUN) -dict=fuzz/image.dict -max_len=10000 \
		$(FUZZ_DIR)/corpus-image fuzz/seeds/image
	$(FUZZ_DIR)/fuzz_readout_stream $(FUZZ_RUN) -dict=fuzz/image.dict -max_len=20000 \
		$(FUZZ_DIR)/corpus-readout fuzz/seeds/readout
	$(FUZZ_DIR)/fuzz_keymap_text $(FUZZ_RUN) -dict=fuzz/text.dict -max_len=20000 \
		$(FUZZ_DIR)/corpus-text fuzz/seeds/text
	$(FUZZ_DIR)/fuzz_sim_keypad $(FUZZ_RUN) -dict=fuzz/keypad.dict -max_len=5000 \
		$(FUZZ_DIR)/corpus-keypad fuzz/seeds/keypad

# The tests through the real Linux driver, in QEMU (tools/vm-test): the cases, then the time per
# exchange.
vm-deps:
	@tools/ensure-deps vm

vm-test: vm-deps build
	tools/vm-test $(BUILD_DIR)
