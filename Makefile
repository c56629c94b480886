# The two commands of the README: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= 2
PACKAGES = cmake g++ make pkg-config qt6-base-dev libjpeg62-turbo-dev googletest libgtest-dev \
           libbenchmark-dev xvfb xdotool x11-utils imagemagick fonts-dejavu-core libgl-dev

.PHONY: run test build configure deps bench clean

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

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

bench: build
	./$(BUILD)/bench/query_bench
	cd $(BUILD) && ./bench/settings_bench

clean:
	rm -rf $(BUILD)
