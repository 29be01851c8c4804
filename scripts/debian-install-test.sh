#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root, as a user would with
# apt, and runs the programs there: `cipherdesk-cli --version`,
# `cipherdesk-cli init` (which must create the key container) and
# `cipherdesk --version`. Then, with a desktop's tools installed beside it
# (their triggers fill the caches as on any Debian desktop), the desktop
# around the window: `xdg-mime query filetype` knows an encrypted file by its
# suffix and, renamed, by its key header; `xdg-mime query default` names our
# desktop entry; and `gio open` on a virtual display decrypts the file next to
# itself, its box answered with Enter.
#
# The root is made with debootstrap --variant=minbase from the Debian mirror
# this machine's apt already uses. Where that cannot be done (not root, no
# debootstrap, no mirror configured, no network), the test says why it skips
# and ends with status 0, so that it never fails CI for want of tools; a
# package that does not install or run there fails it.
# usage: scripts/debian-install-test.sh [PACKAGE.deb]   (default: build/package/cipherdesk_*_amd64.deb)
set -uo pipefail
cd "$(dirname "$0")/.."

skip() { echo "debian install test SKIPPED: $*"; exit 0; }
fail() { echo "debian install test FAILED: $*" >&2; exit 1; }

deb=${1:-}
if [[ -z $deb ]]; then
  deb=$(ls build/package/cipherdesk_*_amd64.deb 2>/dev/null | tail -n 1)
  [[ -n $deb ]] || fail "no build/package/cipherdesk_*_amd64.deb: run scripts/package.sh first"
fi
[[ -f $deb ]] || fail "no package $deb"

((EUID == 0)) || skip "debootstrap and chroot need root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"

# The mirror that serves bookworm itself, read from apt's own configuration
# (one-line and deb822 sources alike).
mirror=$(apt-get indextargets --format '$(SITE) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
  awk '$2 == "bookworm" { print $1; exit }')
[[ -n $mirror ]] || skip "apt has no source for Debian 12 (bookworm) to take a mirror from"

root=$(mktemp -d "${TMPDIR:-/var/tmp}/cipherdesk-debian.XXXXXX")
# apt downloads as the user _apt, who must be able to reach the root.
chmod 755 "$root"
cleanup() {
  umount "$root/proc" 2>/dev/null
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

keyring=()
[[ -r /usr/share/keyrings/debian-archive-keyring.gpg ]] &&
  keyring=(--keyring=/usr/share/keyrings/debian-archive-keyring.gpg)

echo "-- debootstrap bookworm (minbase) from $mirror"
if ! debootstrap --variant=minbase "${keyring[@]}" bookworm "$root" "$mirror" >"$root.log" 2>&1; then
  tail -n 5 "$root.log"
  rm -f "$root.log"
  skip "debootstrap could not make a Debian 12 root here"
fi
rm -f "$root.log"
mount -t proc proc "$root/proc" 2>/dev/null || echo "-- (no /proc in the root; going on without it)"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

cp "$deb" "$root/tmp/" || fail "cannot copy $deb into the root"
name=$(basename "$deb")
echo "-- apt-get install ./$name"
in_root apt-get update -qq || skip "apt-get update fails in the root (no network?)"
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./$name" ||
  fail "apt-get cannot install $name into a clean Debian 12"

echo "-- cipherdesk-cli --version"
in_root cipherdesk-cli --version || fail "cipherdesk-cli --version failed"
echo "-- cipherdesk --version"
in_root cipherdesk --version || fail "cipherdesk --version failed"
echo "-- cipherdesk-cli init"
in_root cipherdesk-cli init || fail "cipherdesk-cli init failed"
keys=$(ls "$root"/root/.local/share/cipherdesk/keys/*/exchange.pem 2>/dev/null)
[[ -n $keys ]] || fail "cipherdesk-cli init made no key container under ~/.local/share/cipherdesk/keys"
for file in usr/share/man/man1/cipherdesk-cli.1.gz usr/share/man/man1/cipherdesk.1.gz \
            usr/share/bash-completion/completions/cipherdesk-cli usr/share/applications/cipherdesk.desktop \
            usr/share/doc/cipherdesk/copyright usr/share/doc/cipherdesk/changelog.gz; do
  [[ -f $root/$file ]] || fail "the package did not install /$file"
done

echo "-- the desktop: xdg-utils, gio, shared-mime-info, Xvfb"
in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    xdg-utils libglib2.0-bin shared-mime-info desktop-file-utils xvfb xauth xdotool" ||
  fail "apt-get cannot install the desktop tools into the root"
cat >"$root/tmp/desktop-check.sh" <<'CHECK'
set -u
type=application/x-cipherdesk-encrypted
export XDG_CURRENT_DESKTOP=GNOME
cd /root
head -c 3000 /dev/urandom >original.bin
cp original.bin report.doc
cipherdesk-cli encrypt -q report.doc report.doc.EnCrypt || { echo "cipherdesk-cli encrypt failed"; exit 1; }
rm report.doc
cp report.doc.EnCrypt renamed
for file in report.doc.EnCrypt renamed; do
  found=$(xdg-mime query filetype "/root/$file")
  [ "$found" = "$type" ] || { echo "xdg-mime query filetype $file gives \"$found\""; exit 1; }
done
default=$(xdg-mime query default "$type")
[ "$default" = cipherdesk-decrypt.desktop ] || { echo "xdg-mime query default gives \"$default\""; exit 1; }
gio open /root/report.doc.EnCrypt || { echo "gio open failed"; exit 1; }
for i in $(seq 100); do
  box=$(xdotool search --onlyvisible --name '^cipherdesk$' 2>/dev/null | head -n 1)
  [ -n "$box" ] && break
  sleep 0.2
done
[ -n "$box" ] || { echo "no box after gio open"; exit 1; }
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
for i in $(seq 100); do
  cmp -s original.bin report.doc && exit 0
  sleep 0.2
done
echo "gio open did not give report.doc back"
exit 1
CHECK
echo "-- xdg-mime query filetype / default, gio open under Xvfb"
in_root xvfb-run -a sh /tmp/desktop-check.sh || fail "the desktop check failed in the root"
for file in usr/share/mime/packages/cipherdesk.xml usr/share/applications/cipherdesk-decrypt.desktop \
            usr/share/kio/servicemenus/cipherdesk.desktop usr/share/nautilus-python/extensions/cipherdesk.py \
            usr/share/icons/hicolor/scalable/mimetypes/application-x-cipherdesk-encrypted.svg; do
  [[ -f $root/$file ]] || fail "the package did not install /$file"
done
echo "debian install test passed: $name installs and runs in a clean Debian 12, and its desktop files work there"
