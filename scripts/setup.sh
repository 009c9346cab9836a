# Sourced by scripts/test and scripts/print: the Debian packages the build needs and
# their installation. As root the missing ones are installed; otherwise the apt-get
# line is named and the calling script stops.

# What building the project (libraries, tests, benchmarks, tools) needs.
build_packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev
                libfreetype-dev libcairo2-dev binutils-mingw-w64-x86-64 fonts-dejavu-core fonts-liberation2
                fonts-wqy-zenhei
                python3)
# The fuzz targets add clang and its runtime.
fuzz_packages=(clang libclang-rt-dev)

# install_missing_packages PACKAGE...: installs those not installed yet in one apt-get run.
install_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -q
      apt-get install -y -q --no-install-recommends "${missing[@]}"
    else
      echo "missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
      exit 1
    fi
  fi
}
