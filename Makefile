# The README's two commands: `make run` and `make test`.
BUILD_DIR := build
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(SANITIZE),1)
BUILD_DIR := build-sanitize
CMAKE_FLAGS += -DVRN_SANITIZE=ON
endif

.PHONY: all run test bench deps build fuzz fuzz-deps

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

bench: build
	@for b in $(BUILD_DIR)/bench_*; do echo "== $$b"; $$b || exit 1; done

# Fuzzing: each target is built with clang straight from the sources it needs, then run for
# FUZZ_SECONDS from the seeds in fuzz/seeds, with the corpus it grows kept under build-fuzz/.
FUZZ_SECONDS ?= 30
FUZZ_DIR := build-fuzz
FUZZ_CXXFLAGS := -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
	-Wall -Wextra -Wpedantic -Wshadow -Isrc -Ifuzz
FUZZ_SOURCES := src/files/image.cpp src/files/load.cpp src/files/name_prompt.cpp \
	src/link/readout.cpp src/link/channel.cpp \
	src/core/keymap.cpp src/core/panel.cpp src/core/labels.cpp \
	src/screen/windows.cpp src/screen/draw.cpp src/screen/input.cpp \
	src/platform/console.cpp src/platform/frontend.cpp src/platform/scripted_frontend.cpp \
	src/platform/key_event.cpp src/platform/clock.cpp src/platform/ports.cpp
FUZZ_RUN = -max_total_time=$(FUZZ_SECONDS) -dict=fuzz/image.dict -artifact_prefix=$(FUZZ_DIR)/

fuzz-deps:
	@tools/ensure-deps fuzz

$(FUZZ_DIR)/%: fuzz/%.cpp fuzz/keymap_checks.h $(FUZZ_SOURCES) $(wildcard src/*/*.h) | fuzz-deps
	@mkdir -p $(FUZZ_DIR)
	clang++ $(FUZZ_CXXFLAGS) $< $(FUZZ_SOURCES) -o $@

# The longest inputs hold an image that fills the whole buffer: as a file, and in transfer form.
fuzz: $(FUZZ_DIR)/fuzz_image_file $(FUZZ_DIR)/fuzz_readout_stream
	@mkdir -p $(FUZZ_DIR)/corpus-image $(FUZZ_DIR)/corpus-readout
	$(FUZZ_DIR)/fuzz_image_file $(FUZZ_RUN) -max_len=10000 $(FUZZ_DIR)/corpus-image \
		fuzz/seeds/image
	$(FUZZ_DIR)/fuzz_readout_stream $(FUZZ_RUN) -max_len=20000 $(FUZZ_DIR)/corpus-readout \
		fuzz/seeds/readout
