# The two commands of the README, and the benchmarks.
JOBS ?= $(shell nproc)
BUILD ?= build/release
ASAN ?= build/asan
FUZZ ?= build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps fuzz-deps build build-asan demo check test bench fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

$(ASAN)/build.ninja:
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON

build: deps $(BUILD)/build.ninja
	ninja -C $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN)/build.ninja
	ninja -C $(ASAN) -j $(JOBS)

demo: build
	$(BUILD)/vesk examples/demo.net

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

check: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS) -LE corpus-large

# Each reader and the command line under libFuzzer and the sanitizers,
# FUZZ_SECONDS per target (not part of check). clang builds the C and C++
# sources, g++ the polyhedra libraries beside the targets (see
# CMakeLists.txt); a build directory configured with other compilers is
# configured afresh.
fuzz: fuzz-deps
	@grep -qs '^CMAKE_C_COMPILER:[A-Z]*=.*clang$$' $(FUZZ)/CMakeCache.txt || { rm -f $(FUZZ)/CMakeCache.txt && \
	  cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_FUZZ=ON; }
	ninja -C $(FUZZ) -j $(JOBS)
	fuzz/run $(FUZZ) $(FUZZ_SECONDS)

fuzz-deps:
	@scripts/install-deps fuzz

bench: build
	bench/run $(BUILD)/vesk
	bench/reduction $(BUILD)/vesk
	bench/classes $(BUILD)/vesk
	bench/stopwatch $(BUILD)/vesk
	bench/lts $(BUILD)/vesk

clean:
	rm -rf build

# All contest models, the largest included (not part of check).
.PHONY: corpus-all
corpus-all: build
	cd $(BUILD) && ctest -V -C large -L corpus-large
