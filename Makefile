# Entry points; the real work is in scripts/ and CMake.
.PHONY: deps build test bench clean

deps:
	sh scripts/install-deps.sh

build: deps
	cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C build/normal

test: deps
	sh scripts/test-all.sh

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNYD_BENCH=ON
	ninja -C build/bench nydbench
	build/bench/bench/nydbench

clean:
	rm -rf build
