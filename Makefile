# Front door: `make run`, `make view`, `make test`, `make bench`. Builds with
# CMake into build/, with Ninja when it is installed.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
WINDOWS_BUILD ?= build-windows
LIBCXX_BUILD ?= build-libcxx
# The CPUs of the cross builds: cmake/$(ARCH).cmake, built in build-$(ARCH).
CROSS_ARCHES := aarch64 armhf i686 s390x riscv64
ARCH ?= aarch64
WERROR ?= OFF
PREFIX ?= /usr/local

NINJA := $(shell command -v ninja 2>/dev/null)
# A build folder keeps the generator it was first configured with.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(NINJA),-G Ninja))
configure = cmake -S . -B $(1) $(call generator,$(1)) -DCMAKE_BUILD_TYPE=Release -DTOWERS_WERROR=$(WERROR)
# What CMake found missing, said again where it is needed.
require = @if [ -f $(1)/$(2)-unavailable.txt ]; then cat $(1)/$(2)-unavailable.txt >&2; exit 1; fi

.PHONY: all build run view test bench install sanitize windows test-windows dist-windows cross test-cross \
	test-libcxx dist test-dist clean

all: build

build:
	$(call configure,$(BUILD))
	cmake --build $(BUILD)

run: build
	./$(BUILD)/towertime/towertime

view: build
	./$(BUILD)/towerview/towerview

test: build
	$(call require,$(BUILD),tests)
	cd $(BUILD) && ctest --output-on-failure

# ns per move and whole solves (Google Benchmark), then towertime's printed
# seconds against the line-by-line baseline's, alternating runs.
bench: build
	$(call require,$(BUILD),bench)
	./$(BUILD)/bench/tower_bench --benchmark_enable_random_interleaving=true
	bench/compare.sh $(BUILD) 21

# The two programs into $(PREFIX)/bin, their manual pages into $(PREFIX)/share/man/man1.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(call configure,$(SANITIZE_BUILD)) -DTOWERS_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD)
	$(call require,$(SANITIZE_BUILD),tests)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure

# Windows: both programs cross-compiled with MinGW-w64, tested under Wine.
windows:
	$(call configure,$(WINDOWS_BUILD)) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
	cmake --build $(WINDOWS_BUILD)

# The unit tests under Wine, then the programs on a terminal under Wine
# (driven from this system's own build), then the Wine launcher itself.
test-windows: windows build
	$(call require,$(WINDOWS_BUILD),tests)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure
	$(call require,$(BUILD),tests)
	TOWERS_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) ./$(BUILD)/tests/wine_terminal_test
	tests/wine_script_test.sh $(WINDOWS_BUILD)

# The zip for Windows users, checked: $(WINDOWS_BUILD)/towers-VERSION-windows-x86_64.zip
dist-windows: windows
	cd $(WINDOWS_BUILD) && cpack
	tests/windows_zip_test.sh $(WINDOWS_BUILD)/towers-*-windows-x86_64.zip

# Linux on another CPU: Debian's cross compiler, and every test under
# qemu-user (`make test-cross ARCH=s390x`; ARCH is one of $(CROSS_ARCHES)).
cross:
	@case " $(CROSS_ARCHES) " in *" $(ARCH) "*) ;; *) echo "ARCH must be one of: $(CROSS_ARCHES)" >&2; exit 1 ;; esac
	$(call configure,build-$(ARCH)) -DCMAKE_TOOLCHAIN_FILE=cmake/$(ARCH).cmake
	cmake --build build-$(ARCH)

test-cross: cross
	$(call require,build-$(ARCH),tests)
	cd build-$(ARCH) && ctest --output-on-failure

# With LLVM's C++ library, as on macOS and FreeBSD; GoogleTest is built
# from source with it.
test-libcxx:
	CC=clang CXX=clang++ $(call configure,$(LIBCXX_BUILD)) -DTOWERS_GTEST_FROM_SOURCE=ON -DTOWERS_BENCH=OFF \
		-DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++
	cmake --build $(LIBCXX_BUILD)
	$(call require,$(LIBCXX_BUILD),tests)
	cd $(LIBCXX_BUILD) && ctest --output-on-failure

# The release files, versioned, with their checksums, in dist/ (see
# packaging/dist.sh); then the checks a user's download would pass.
dist:
	packaging/dist.sh

test-dist:
	tests/dist_test.sh

clean:
	rm -rf dist build-dist $(BUILD) $(SANITIZE_BUILD) $(WINDOWS_BUILD) $(LIBCXX_BUILD) $(addprefix build-,$(CROSS_ARCHES))
