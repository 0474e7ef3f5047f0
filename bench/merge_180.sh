#!/bin/bash
# The merge driver on two 180-row DECISION tables, each side changing other
# fields of the same rows (every row merges field by field) and adding none:
# prints the mean wall time of one `korveda merge` process, start to exit.
# Run by hand: bench/merge_180.sh [path/to/korveda] [runs]
set -euo pipefail
korveda=$(realpath "${1:-build/korveda}")
runs=${2:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
table() {  # $1: the for column of rows 1-120, $2: the by column of rows 61-180
    echo 'ref,task,for,by,done,when'
    for ((r = 1; r <= 180; r++)); do
        local for=PM by=JB
        ((r <= 120)) && for=$1
        ((r > 60)) && by=$2
        echo "$r,Action number $r of the site works,$for,$by,,"
    done
}
table PM JB > B.csv
table QS JB > O.csv
table PM CE > T.csv
for side in B O T; do "$korveda" import "$side.csv" --to "$side.ACT" --ref JOB1 >/dev/null; done
start=$(date +%s%N)
for ((i = 0; i < runs; i++)); do
    cp O.ACT M.ACT
    "$korveda" merge B.ACT M.ACT T.ACT JOB1.ACT
done
end=$(date +%s%N)
rows=$("$korveda" export M.ACT | tail -n +2 | wc -l)
echo "rows in the result: $rows (QS and CE both in rows 61-120: $("$korveda" export M.ACT | grep -c ',QS,CE,'))"
echo "one merge of two 180-row tables: $(((end - start) / runs / 1000)) us (mean of $runs, with cp)"
