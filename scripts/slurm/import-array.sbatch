#!/usr/bin/env bash
# Imports (or multilooks) one ENVISAT ASAR wide-swath product per task of a
# Slurm job array.
#
#   sbatch --array=1-N import-array.sbatch LIST OUTDIR [import|multilook] [OPTION...]
#
# LIST holds one product a line: "PRODUCT [ORBIT [OPTION...]]"; empty lines
# and lines beginning with '#' are not counted, so task N takes the N-th
# product line.  ORBIT may be "-" for none (the import then has no state
# vectors; the multilook needs an orbit).  The OPTIONs of the command line
# (for example "--ground", "--tiff" or "--aux-dir DIR") follow the mode and
# apply to every product; those on a product's line apply to it alone.
#
# Each product gets its own folder OUTDIR/NAME (NAME: the product's file name
# without ".N1"), holding the outputs with root OUTDIR/NAME/NAME, the run's
# process log NAME.log and what the tool printed, NAME.out.  Every task adds
# one tab-separated line to OUTDIR/summary.tsv:
#   task  product  ok|failed  exit-status  seconds  output-root
# and ends with the tool's exit status, so failed tasks show as failed in
# Slurm.  Product names must be unique within a list (ESA names are).
#
# IMPORT_WSS names the tool (default: import_wss from PATH).
#SBATCH --job-name=import_wss
#SBATCH --cpus-per-task=1
#SBATCH --output=import_wss-%A_%a.slurm.out
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: sbatch --array=1-N $0 LIST OUTDIR [import|multilook] [OPTION...]" >&2
  exit 2
fi
list="$1"
outdir="$2"
shift 2
mode=import
if [ $# -gt 0 ] && { [ "$1" = import ] || [ "$1" = multilook ]; }; then
  mode="$1"
  shift
fi
tool="${IMPORT_WSS:-import_wss}"
task="${SLURM_ARRAY_TASK_ID:-}"
if [ -z "$task" ]; then
  echo "$0: no array task; submit it with sbatch --array" >&2
  exit 2
fi

# The task's product line, its fields split at blanks.
line="$(awk -v n="$task" 'NF > 0 && $1 !~ /^#/ { if (++k == n) { print; exit } }' "$list")"
if [ -z "$line" ]; then
  echo "$0: $list has no product line $task" >&2
  exit 2
fi
read -r -a fields <<<"$line"
product="${fields[0]}"
orbit="${fields[1]:--}"
extra=("${fields[@]:2}")

name="$(basename "$product")"
name="${name%.N1}"
name="${name%.n1}"
folder="$outdir/$name"
root="$folder/$name"
mkdir -p "$folder"

args=("$mode" "$product" -o "$root")
[ "$orbit" != "-" ] && args+=(--orbit "$orbit")
args+=("$@" "${extra[@]}")

start=$SECONDS
"$tool" "${args[@]}" >"$folder/$name.out" 2>&1
status=$?
seconds=$((SECONDS - start))
result=ok
[ $status -eq 0 ] || result=failed

# One line per product; the lock keeps lines of tasks ending together whole,
# also on shared file systems where appends are not atomic.
summary="$outdir/summary.tsv"
{
  flock 9
  printf '%s\t%s\t%s\t%d\t%d\t%s\n' "$task" "$product" "$result" "$status" "$seconds" "$root" \
    >>"$summary"
} 9>>"$outdir/.summary.lock"
exit $status
