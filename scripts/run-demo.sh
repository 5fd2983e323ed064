#!/usr/bin/env bash
# make run: registers Orvane's two in-process servers in a settings store of the demo's own,
# seeds the demo's settings from tools/orvane-demo/billing.reg, and runs orvane-demo.
# Usage: scripts/run-demo.sh BUILD_DIR [WORK_DIR]   (WORK_DIR: default BUILD_DIR/demo)
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "Usage: $0 BUILD_DIR [WORK_DIR]" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=${2:-$build/demo}
mkdir -p "$work"
work=$(cd "$work" && pwd)
bin=$build/bin
lib=$build/lib

for program in orvane-regsvr orvane-reg orvane-demo; do
  if [[ ! -x $bin/$program ]]; then
    echo "run-demo: $bin/$program is missing: build first (make build)" >&2
    exit 1
  fi
done

# A fresh store each time, so that every run starts from billing.reg.
export ORVANE_REGISTRY=$work/registry.db
rm -f "$ORVANE_REGISTRY" "$ORVANE_REGISTRY-journal" "$ORVANE_REGISTRY-wal" "$ORVANE_REGISTRY-shm"

echo "==> The settings live in one file, the store: $ORVANE_REGISTRY"
echo "    (ORVANE_REGISTRY names it for every program started from here)."
echo "==> Registering Orvane's two in-process servers in the store, as regsvr32 would:"
echo "    \$ orvane-regsvr $lib/liborvane.so.1"
"$bin/orvane-regsvr" "$lib/liborvane.so.1"
echo "    \$ orvane-regsvr $lib/liborvane-eventsvc.so.1"
"$bin/orvane-regsvr" "$lib/liborvane-eventsvc.so.1"
echo "==> Importing the demo's starting settings:"
echo "    \$ orvane-reg import $repo/tools/orvane-demo/billing.reg"
"$bin/orvane-reg" import "$repo/tools/orvane-demo/billing.reg"
echo "==> Running the application Billing:"
echo "    \$ orvane-demo --log-file $work/billing.log"
"$bin/orvane-demo" --log-file "$work/billing.log"

cat <<TRY
==> Try it yourself, with the same store:
    export ORVANE_REGISTRY=$ORVANE_REGISTRY PATH=$bin:\$PATH
    orvane-reg query "HKLM\\Software\\Vantrel\\Logging\\Orvane" /s
    orvane-reg add "HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing" /v OutputLoggerType /t REG_DWORD /d 5 /f
    orvane-log -a Billing -m netio -l Error "gateway unreachable"     # to the console again
TRY
