# The two commands of the README: `make run` and `make test`.
BUILD       ?= build
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
PACKAGE_BUILD ?= build-package
JOBS        ?= 2
FUZZ_SECONDS ?= 60
# What building and running need (`make run`), and what the tests add (`make test`).
RUN_PACKAGES = cmake g++ make pkg-config qt6-base-dev libgl-dev libjpeg62-turbo-dev \
               fonts-dejavu-core liberfa-dev lld
# The list formats: JSON read (simdjson) and written (nlohmann-json), XML (pugixml).
RUN_PACKAGES += libsimdjson-dev nlohmann-json3-dev libpugixml-dev
# Towns by name for a site: GeoNames' towns, opened when one is asked for.
RUN_PACKAGES += libgeonames0
TEST_PACKAGES = googletest libgtest-dev libbenchmark-dev libx11-dev xvfb xdotool x11-utils \
                imagemagick poppler-utils xclip time clang libclang-rt-14-dev python3-ephem python3 \
                valgrind bc
# The mosaics' reference test: astropy's tangent-plane WCS.
TEST_PACKAGES += python3-astropy python3-numpy
# Tests that a settings file is not opened at all.
TEST_PACKAGES += strace
# The season's months against astroplan's.
TEST_PACKAGES += python3-astroplan
# Photos: WCSLIB and CFITSIO; solving and its references in the tests.
RUN_PACKAGES += wcslib-dev libcfitsio-dev
TEST_PACKAGES += astrometry.net astrometry-data-tycho2-07 astrometry-data-tycho2-08 \
                 astrometry-data-tycho2-09 astrometry-data-tycho2-10-19

# The Debian package, its checks, and the accessibility bus for the tests.
PACKAGE_TOOLS = dpkg-dev fakeroot lintian desktop-file-utils appstream man-db \
                at-spi2-core python3-pyatspi dbus util-linux

.PHONY: run test build configure deps deps-test bench fuzz sanitize fuzz-build clean package \
        package-tools

# Installs what is missing: as root directly, otherwise through sudo; without
# sudo it prints the command to run as root and stops.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	[ -z "$$missing" ] && exit 0; \
	if [ "$$(id -u)" = 0 ]; then as_root=""; \
	elif command -v sudo >/dev/null; then as_root="sudo"; \
	else \
	  echo "Missing Debian packages. Install them as root, then run make again:"; \
	  echo "  apt-get install -y --no-install-recommends$$missing"; \
	  exit 1; \
	fi; \
	echo "Installing:$$missing"; \
	$$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing || \
	{ $$as_root apt-get update && \
	  $$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; }
endef

# CMake is run every time: it is idempotent and cheap, and so a configure that
# failed or was interrupted (a package missing) recovers on the next make. If
# a re-run still fails, one more try starts from a fresh cache.
define configure_in
	cmake -S . -B $(1) $(2) || { rm -f $(1)/CMakeCache.txt && cmake -S . -B $(1) $(2); }
endef

deps:
	$(call install_missing,$(RUN_PACKAGES))

deps-test: deps
	$(call install_missing,$(TEST_PACKAGES))

configure: deps
	$(call configure_in,$(BUILD),-DCMAKE_BUILD_TYPE=Release)

# Only what running needs: the two programs and the guide; the tests and
# benchmarks are built by `make test`.
build: configure
	cmake --build $(BUILD) -j$(JOBS) --target nocturo nocturo-url nocturo_guide

run: build
	./$(BUILD)/nocturo

# Every test: the release build, then unit and window tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short fuzzing round.
test: deps-test package-tools
	$(call configure_in,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DNOCTURO_REQUIRE_TEST_TOOLS=ON)
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory sanitize
	$(MAKE) --no-print-directory fuzz-build
	cd $(FUZZ_BUILD) && ctest --output-on-failure

sanitize: deps-test
	$(call configure_in,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOCTURO_SANITIZE=ON \
	  -DNOCTURO_BUILD_BENCH=OFF -DNOCTURO_REQUIRE_TEST_TOOLS=ON)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS) -E 'xvfb'

fuzz-build: deps-test
	$(call configure_in,$(FUZZ_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOCTURO_FUZZ=ON \
	  -DNOCTURO_BUILD_APP=OFF -DNOCTURO_BUILD_TESTS=OFF -DNOCTURO_BUILD_BENCH=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
	cmake --build $(FUZZ_BUILD) -j$(JOBS)

# Each fuzz target for FUZZ_SECONDS (60 by default).
fuzz: fuzz-build
	for t in numbers query ini catalog csv position plan horizon site mosaic season photo_header photo_files lists; do \
	  fuzz/run_fuzz.sh $(FUZZ_BUILD)/fuzz/fuzz_$$t fuzz/corpus/$$t $(FUZZ_SECONDS) || exit 1; \
	done

package-tools:
	$(call install_missing,$(PACKAGE_TOOLS))

# nocturo_<version>_amd64.deb for the prefix /usr, here and in $(PACKAGE_BUILD).
package: deps package-tools
	packaging/build_package.sh . $(PACKAGE_BUILD) $(JOBS)
	cp $(PACKAGE_BUILD)/nocturo_*_amd64.deb .

bench: deps-test
	$(call configure_in,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DNOCTURO_REQUIRE_TEST_TOOLS=ON)
	cmake --build $(BUILD) -j$(JOBS)
	./$(BUILD)/bench/query_bench
	cd $(BUILD) && ./bench/settings_bench
	./$(BUILD)/bench/run_bench
	bench/startup.sh $(BUILD)
	bench/startup_instructions.sh $(BUILD)
	./$(BUILD)/bench/catalog_bench
	bench/object_start.sh $(BUILD)
	bench/photo_start.sh $(BUILD)
	bench/solve_bench.sh $(BUILD)
	bench/plan_start.sh $(BUILD)
	bench/season_start.sh $(BUILD)
	bench/batch_bench.sh $(BUILD)
	./$(BUILD)/bench/planner_bench
	./$(BUILD)/bench/plan_write_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
