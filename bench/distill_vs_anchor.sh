#!/bin/sh
# Source-path distillation next to the Readability + linkedom anchor, in one run on the same
# machine: the real-page corpus, then the stress pages. Quote ratios, not absolute times.
#
#   bench/distill_vs_anchor.sh BUILD_DIR [OUT_DIR]
#
# Needs the anchor installed in /tmp/rdb (see the anchor README) and a Release build of
# bench_distill_corpus in BUILD_DIR. The anchor gets at most ANCHOR_TIMEOUT seconds (default
# 120) per stress page: on 30,000 never-closed tags it does not finish.
set -eu
build=${1:?usage: distill_vs_anchor.sh BUILD_DIR [OUT_DIR]}
out=${2:-/tmp/distill-vs-anchor}
anchors=${BM_ANCHORS:-/work/shared/bench-anchors}
corpus=${BM_CORPUS:-/work/shared/corpus/readability-test-pages}
timeout_s=${ANCHOR_TIMEOUT:-120}
bench="$build/bench/bench_distill_corpus"
mkdir -p "$out/stress"
python3 "$anchors/gen_stress.py" "$out/stress" >/dev/null

anchor() { # anchor NAME INPUT...
    name=$1
    shift
    (cd /tmp/rdb && /usr/bin/time -f "peak_rss_KB: %M" -o "$out/$name.anchor.rss" \
        timeout "$timeout_s" node --max-old-space-size=8192 "$anchors/readability_bench.mjs" \
        --dom linkedom --runs 3 --tsv "$out/$name.anchor.tsv" "$@" >"$out/$name.anchor.json") ||
        echo "anchor on $name: exit $? (timeout after ${timeout_s}s is 124)" >"$out/$name.anchor.json"
}
ours() { # ours NAME INPUT...
    name=$1
    shift
    /usr/bin/time -f "peak_rss_KB: %M" -o "$out/$name.ours.rss" \
        "$bench" --runs 3 --tsv "$out/$name.ours.tsv" "$@" >"$out/$name.ours.txt"
}

ours corpus "$corpus"
anchor corpus "$corpus"
"$bench" --runs 3 --compare "$out/corpus.anchor.tsv" "$corpus" | sed -n '/compared_with_anchor/,$p' \
    >"$out/corpus.compare.txt"
for page in "$out"/stress/*.html; do
    name=$(basename "$page" .html)
    ours "$name" "$page"
    anchor "$name" "$page"
done

for name in corpus $(cd "$out/stress" && ls *.html | sed 's/\.html$//'); do
    echo "== $name"
    cat "$out/$name.ours.txt" "$out/$name.ours.rss"
    echo "-- anchor"
    grep -E '"(pages_per_s|ms_per_MB_aggregate|sum_median_ms)"|exit' "$out/$name.anchor.json" || true
    cat "$out/$name.anchor.rss" 2>/dev/null || true
done
cat "$out/corpus.compare.txt"
