# What scripts/setup.sh and scripts/fresh-machine.sh share about the
# machine's Debian and its apt: sourced, not run.

# missing PACKAGE...: the packages that are not installed, one a line.
missing() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
    done
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The machine's Debian release by name (bookworm), from os-release.
debian_codename() {
    (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
}

# The apt source files of the machine, deb822 and one-line forms, leaving
# out those this project writes (vokra-*).
machine_apt_sources() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        case ${f##*/} in vokra-*) continue ;; esac
        echo "$f"
    done
}

# The mirror the machine already uses for its own Debian suite (the one named
# by VERSION_CODENAME), read from the apt sources in deb822 or one-line form,
# never written down here.
debian_mirror() {
    local codename uri files
    codename=$(debian_codename)
    [ -n "$codename" ] || return 0
    mapfile -t files < <(machine_apt_sources)
    [ "${#files[@]}" -gt 0 ] || return 0
    uri=$(grep -h '' "${files[@]}" /dev/null 2>/dev/null | awk -v suite="$codename" '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uri != "" && !found) {
                print uri; found = 1
            }
            types = ""; suites = ""; uri = ""
        }
        /^[[:space:]]*$/ { flush(); next }
        $1 == "Types:" { $1 = ""; types = $0 }
        $1 == "Suites:" { $1 = ""; suites = $0 }
        $1 == "URIs:" { uri = $2 }
        $1 == "deb" && !found {
            for (i = 2; i < NF; i++)
                if ($i ~ /^[a-z]+:\/\// && $(i + 1) == suite) { print $i; found = 1; break }
        }
        END { flush() }' || true)
    echo "$uri"
}
