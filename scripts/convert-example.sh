#!/usr/bin/env bash
# Builds the converter and converts the bundled example (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j8
echo "Built build/MedatlasOceanSiteTimeSeriesConverter; the example conversion is not wired in yet."
