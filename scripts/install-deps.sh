#!/usr/bin/env bash
# Installs the Debian packages that building and testing Orvane needs, and nothing else.
# As root it installs what is missing; otherwise it names the command to run and fails.
set -euo pipefail

packages=(
  cmake make g++ pkg-config scdoc dpkg-dev
  libace-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev liblog4cxx-dev libboost-log-dev
  rsyslog systemd logrotate
  clang libclang-rt-14-dev clang-format clang-tidy
  etcd-server etcd-client openssl     # the fleet's store, and the certificates of its tests
  libcurl4-openssl-dev                # orvane-fleetd and orvane-ctl fleet: etcd's JSON gateway, TLS
  nlohmann-json3-dev                  # the JSON of etcd's gateway and of the fleet's records
  ansible lintian lnav                # the tools operators and packagers check Orvane with
  mingw-w64                           # the component's sources against the Windows headers
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Orvane needs these Debian packages, which are not installed: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
