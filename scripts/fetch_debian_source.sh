#!/usr/bin/env bash
# Fetches one version of a Debian source package and unpacks it with Debian's patches applied.
#   fetch_debian_source.sh <package> <version> <work dir> <destination>
# apt runs with a private configuration under <work dir> (a deb-src list of its own, its own
# index and cache), so the machine's apt setup is neither needed nor changed. apt checks the
# archive's signature and the files' hashes as for any download.
set -euo pipefail
package="$1" version="$2" work="$3" destination="$4"

mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/downloads"
cat >"$work/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
LIST
apt_options=(
  -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o Debug::NoLocking=1
  -o APT::Sandbox::User=root -q
)
if ! ls "$work/lists/"*_Sources* >/dev/null 2>&1; then
  apt-get "${apt_options[@]}" update >/dev/null
fi
(cd "$work/downloads" && apt-get "${apt_options[@]}" source --download-only "$package=$version" >/dev/null)

rm -rf "$destination"
dpkg-source --no-check -x "$work/downloads/${package}_${version#*:}.dsc" "$destination" >/dev/null
touch "$destination/.unpacked"
