# The two commands of the README: `make run` and `make test`.
BUILD       ?= build
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
JOBS        ?= 2
FUZZ_SECONDS ?= 60
PACKAGES = cmake g++ make pkg-config qt6-base-dev libjpeg62-turbo-dev googletest libgtest-dev \
           libbenchmark-dev xvfb xdotool x11-utils imagemagick fonts-dejavu-core libgl-dev \
           clang libclang-rt-14-dev libx11-dev time

.PHONY: run test build configure deps bench fuzz sanitize fuzz-build clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  apt-get install -y --no-install-recommends $$missing || \
	  { apt-get update && apt-get install -y --no-install-recommends $$missing; }; \
	fi

configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/nocturo

# Every test: the release build, then unit and window tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short fuzzing round.
test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory sanitize
	$(MAKE) --no-print-directory fuzz-build
	cd $(FUZZ_BUILD) && ctest --output-on-failure

sanitize: deps
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOCTURO_SANITIZE=ON -DNOCTURO_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS) -E 'xvfb'

fuzz-build: deps
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOCTURO_FUZZ=ON -DNOCTURO_BUILD_APP=OFF \
	  -DNOCTURO_BUILD_TESTS=OFF -DNOCTURO_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j$(JOBS)

# Each fuzz target for FUZZ_SECONDS (60 by default).
fuzz: fuzz-build
	for t in numbers query ini csv; do \
	  fuzz/run_fuzz.sh $(FUZZ_BUILD)/fuzz/fuzz_$$t fuzz/corpus/$$t $(FUZZ_SECONDS) || exit 1; \
	done

bench: build
	./$(BUILD)/bench/query_bench
	cd $(BUILD) && ./bench/settings_bench
	./$(BUILD)/bench/run_bench
	bench/startup.sh $(BUILD)
	bench/batch_bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
