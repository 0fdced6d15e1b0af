# Entry points; the real work is in scripts/ and CMake.
.PHONY: deps configure build demo demo-window demo-gl test bench natives-doc clean

deps:
	sh scripts/install-deps.sh

configure: deps
	cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	ninja -C build/normal

# The demos build only the executable they run.
demo: configure
	ninja -C build/normal nydcon
	NYD_HOME=$(CURDIR)/demo build/normal/nydcon

# The windowed demos, on the display that DISPLAY names.
demo-window: configure
	ninja -C build/normal nydx
	NYD_HOME=$(CURDIR)/demo/window build/normal/nydx

demo-gl: configure
	ninja -C build/normal nydx
	NYD_HOME=$(CURDIR)/demo/gl build/normal/nydx

# Rewrites docs/natives.md from the executables' tables and the descriptions
# in docs/natives/descriptions.txt (the test docs.natives fails until it is
# run after a native is added or changed). nydwin's table comes from the
# snapshot docs/natives/nydwin.tsv; after a change of nydwin's natives (the
# Windows build's test docs.nydwin_snapshot fails), refresh it from a built
# nydwin under wine: make natives-doc NYDWIN=build/win/nydwin.exe (the wine
# prefix is NYDWINE, by default the one beside it).
NYDWINE ?= $(dir $(NYDWIN))wineprefix
natives-doc: build
	if [ -n "$(NYDWIN)" ]; then \
	  python3 scripts/natives_doc.py snapshot $(NYDWINE) $(NYDWIN); fi
	python3 scripts/natives_doc.py write build/normal/nydcon build/normal/nydx build/normal/nydmac

test: deps
	sh scripts/test-all.sh

# Microbenchmarks, then whole programs side by side with Lua 5.4 and OCaml
# bytecode (installed here: they are only needed for measuring).
bench: deps
	sh scripts/install-deps.sh bench
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNYD_BENCH=ON
	ninja -C build/bench nydbench nydcon
	build/bench/bench/nydbench
	sh bench/compare.sh build/bench/nydcon

clean:
	rm -rf build
