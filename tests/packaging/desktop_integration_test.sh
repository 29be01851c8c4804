#!/usr/bin/env bash
# The desktop around the window, as a desktop sees it once the programs are
# installed: `cmake --install` into a private root whose share/ stands first
# in XDG_DATA_DIRS, with the caches that Debian's triggers would make. There,
# `xdg-mime query filetype` knows an encrypted file by its suffix and, once
# renamed, by its key header; `xdg-mime query default` names our desktop
# entry; and `gio open`, as a double click does, decrypts the file next to
# itself with the program's own box. scripts/debian-install-test.sh makes the
# same checks in a clean Debian root from the package.
#
# usage: desktop_integration_test.sh BUILD-FOLDER CLOSE-REQUEST-TOOL OUTPUT-FOLDER
set -uo pipefail

root=$(mktemp -d "${TMPDIR:-/tmp}/cipherdesk-desktop-root.XXXXXX")
program=$root/usr/bin/cipherdesk
close_request=$2
out=$3
source "$(dirname "$0")/../app/real_window_common.sh"
test_name="desktop integration test"
program_log=""
mkdir -p "$out"
trap 'rm -rf "$root"' EXIT
cmake --install "$1" --prefix "$root/usr" >"$out/desktop-integration-install.log" 2>&1 \
  || fail "cmake --install failed (see $out/desktop-integration-install.log)"
real_window_setup desktop-integration xdotool xdg-mime gio update-mime-database update-desktop-database cmp
trap 'real_window_cleanup; rm -rf "$root"' EXIT

type=application/x-cipherdesk-encrypted
share=$root/usr/share
# A desktop of our own: no user or system choice of a default in the way,
# the system's own types behind ours. GNOME's tools (gio) answer xdg-mime.
export XDG_DATA_DIRS="$share:/usr/share" XDG_CONFIG_HOME="$home/config" XDG_CONFIG_DIRS="$home/config-dirs"
export XDG_CURRENT_DESKTOP=GNOME PATH="$root/usr/bin:$PATH"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"
# Each installed entry checked by the rules of the desktop that reads it:
# the application entries by freedesktop's validator, each translatable text
# there also in Traditional Chinese; the service menu by KDE's (Type=Service,
# MimeType, Actions, all/allfiles), which desktop-file-validate does not know.
entries=("$share/applications/"*.desktop)
desktop-file-validate "${entries[@]}" || fail "desktop-file-validate found faults in ${entries[*]}"
for entry in "${entries[@]}"; do
  for key in GenericName Comment; do
    if grep -q "^$key=" "$entry" && ! grep -q "^$key\[zh_TW\]=" "$entry"; then
      fail "$(basename "$entry") has a $key but no $key[zh_TW]"
    fi
  done
done
echo "application entries: valid, with zh_TW beside every GenericName and Comment"
service_menu=$share/kio/servicemenus/cipherdesk.desktop
[[ -f "$service_menu" ]] || fail "the install put no service menu in share/kio/servicemenus"
kde_check="$(dirname "$0")/kde_service_menu_check.py"
/usr/bin/python3 "$kde_check" "$service_menu" || fail "the service menu breaks KDE's rules"
# The checker itself, on a copy with the faults it is there for.
broken="$home/broken-servicemenu.desktop"
sed -e 's/^Type=Service/Type=Application/' -e '/^\[Desktop Action decrypt\]/,$d' "$service_menu" >"$broken"
if /usr/bin/python3 "$kde_check" "$broken" 2>/dev/null; then
  fail "the KDE check passed a service menu of Type=Application missing an action"
fi

update-mime-database "$share/mime" || fail "update-mime-database $share/mime failed"
update-desktop-database "$share/applications" || fail "update-desktop-database $share/applications failed"

folder="$home/documents"
mkdir -p "$folder"
original="$home/original.bin"
head -c 3000 /dev/urandom >"$original"
cp "$original" "$folder/report.doc"
cipherdesk-cli init >/dev/null 2>&1 || fail "cipherdesk-cli init failed"
cipherdesk-cli encrypt -q "$folder/report.doc" "$folder/report.doc.EnCrypt" || fail "cipherdesk-cli encrypt failed"
rm "$folder/report.doc"
cp "$folder/report.doc.EnCrypt" "$folder/renamed"
head -c 3000 /dev/urandom >"$folder/noise"

for file in report.doc.EnCrypt renamed; do
  found=$(xdg-mime query filetype "$folder/$file")
  [[ "$found" == "$type" ]] || fail "xdg-mime query filetype $file gives \"$found\", not $type"
done
found=$(xdg-mime query filetype "$folder/noise")
[[ "$found" != "$type" ]] || fail "xdg-mime takes a file of random bytes for $type"
echo "xdg-mime: $type by the suffix and by the key header"
default=$(xdg-mime query default "$type")
[[ "$default" == cipherdesk-decrypt.desktop ]] || fail "xdg-mime query default $type gives \"$default\""
echo "xdg-mime: the default for $type is $default"

# gio open FILE: decrypted next to itself, with the program's one box.
open_and_answer() {
  local file=$1 box
  gio open "$folder/$file" || fail "gio open $file failed"
  box=$(find_window "$title")
  [[ -n "$box" ]] || fail "gio open $file: no box appeared within ${step_timeout}s"
  program_pid=$(xdotool getwindowpid "$box" 2>/dev/null)
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return || fail "gio open $file: could not press Enter in the box"
  local deadline=$((SECONDS + step_timeout))
  while [[ -n "$program_pid" ]] && kill -0 "$program_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "gio open $file: the program did not end after its box"
    sleep 0.2
  done
  program_pid=""
}
open_and_answer report.doc.EnCrypt
cmp "$original" "$folder/report.doc" || fail "gio open report.doc.EnCrypt did not give report.doc back"
open_and_answer renamed
cmp "$original" "$folder/renamed.DeCrypt" || fail "gio open renamed did not give renamed.DeCrypt"
echo "gio open: both files decrypted next to themselves"
