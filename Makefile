# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# One test more than processors: a GUI test waits on its X server and its window part of the time
# (on two processors the window tests ran 13 % faster three at a time than two at a time).
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 1 )))
CMAKE_FLAGS ?=

.PHONY: deps configure build test run bench fuzz clean

deps:
	@bash scripts/install-deps.sh

configure:
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS); \
	fi

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS)

# The window on the demonstration font.
run: build
	./$(BUILD_DIR)/quillery --demo

bench:
	@bash scripts/install-deps.sh bench
	cmake -S . -B $(BUILD_DIR)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLERY_BENCH=ON -DQUILLERY_TESTS=OFF
	cmake --build $(BUILD_DIR)-bench -j $(JOBS)
	@for b in $(BUILD_DIR)-bench/bench/bench_*; do [ -x "$$b" ] || continue; \
	  case "$$(basename $$b)" in bench_frame|bench_window_open) window=1;; *) window=;; esac; \
	  if [ -n "$$window" ] && [ -z "$$DISPLAY" ]; then \
	    xvfb-run -a -s "-screen 0 1400x900x24" "$$b"; else "$$b"; fi; done

# Fuzz targets (clang 16 + libFuzzer); `make test` only replays them over their seeds.
fuzz:
	@bash scripts/install-deps.sh fuzz
	cmake -S . -B $(BUILD_DIR)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLERY_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-fuzz
