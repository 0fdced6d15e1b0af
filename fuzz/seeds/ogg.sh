#!/bin/sh
# Seeds of fuzz_ogg, made into the directory given (scripts/fuzz-one.sh
# runs it beside the committed fuzz/corpus/ogg): the links and chains of
# tests/ogg_links.sh (sox and oggenc) and the shapes that
# scripts/oggshapes.py makes of them, 12 links or streams in the large
# ones, and as many streams as a link may begin and one more. Each input
# begins with the byte that chooses the frames of the first reads,
# whether the pages' checksums are set right before the stream is opened
# and how many frames the decoder keeps from its count: each stream comes
# three ways (as it is, keeping 1 MB; checksums set, keeping none;
# checksums set, keeping 5000 bytes).
set -e
out=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$here/../../tests/ogg_links.sh" "$tmp/links" >/dev/null
python3 "$here/../../scripts/oggshapes.py" "$tmp/links" "$tmp/shapes" 12
python3 "$here/../../scripts/oggshapes.py" "$tmp/links" "$tmp/starts63" 63 many-starts many-starts-second
python3 "$here/../../scripts/oggshapes.py" "$tmp/links" "$tmp/starts64" 64 many-starts many-starts-second
for dir in links shapes starts63 starts64; do
  for f in "$tmp/$dir"/*.ogg; do
    { printf '\100'; cat "$f"; } >"$out/$dir-$(basename "$f" .ogg).bin"
    { printf '\103'; cat "$f"; } >"$out/$dir-$(basename "$f" .ogg)-keepnone.bin"
    { printf '\105'; cat "$f"; } >"$out/$dir-$(basename "$f" .ogg)-keep5000.bin"
  done
done
