# Sourced by tests/run.sh and the CI steps that install Debian packages.
# Every apt-get waits up to 10 minutes for another apt run to finish
# (DPkg::Lock::Timeout). That option does not cover the package lists' lock
# that "apt-get update" takes, so update is retried while that lock is held.

# apt_update [apt-get options]
apt_update() {
    local try output
    for try in {1..60}; do
        if output=$(apt-get -o DPkg::Lock::Timeout=600 update "$@" 2>&1); then
            [[ -z ${output} ]] || echo "${output}"
            return 0
        fi
        grep -q "Could not get lock" <<<"${output}" || break
        ((try > 1)) || echo "waiting for another apt run to release the package lists"
        sleep 10
    done
    echo "${output}" >&2
    return 1
}

# apt_install [apt-get options] PACKAGE...
apt_install() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y "$@"
}

# apt_missing PACKAGE...: appends to the array `missing` each of the packages
# that is not installed.
apt_missing() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "${package}" 2>/dev/null | grep -q "install ok installed" || missing+=("${package}")
    done
}
