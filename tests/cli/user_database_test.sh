#!/usr/bin/env bash
# The key container is named after the user's login name, so a user database
# that cannot be read (strace makes every open of /etc/passwd fail with
# EMFILE) must stop key work with a message, never have it done in a
# container under another name; and once the name is known, a later failed
# lookup changes nothing. Runs the program as a user made for the run with
# useradd (root, the one user the C library knows without the database,
# cannot show it); elsewhere it says why and is skipped.
# usage: user_database_test.sh CIPHERDESK-CLI
set -uo pipefail
cli=$1

skip() { echo "SKIPPED: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "making a user for the run needs root (useradd)"
for tool in useradd userdel strace; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
strace -f -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here (ptrace is not allowed)"

user=cduser$$
work=$(mktemp -d /tmp/cipherdesk-userdb-XXXXXX)
cleanup() {
  userdel "$user" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
useradd --no-create-home --no-user-group --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
  skip "useradd cannot make the user $user here"
uid=$(id -u "$user")

failures=0
fail() { echo "user database test FAILED: $*" >&2; failures=$((failures + 1)); }

chmod 0755 "$work"
# The program from a folder the user can reach: the build tree may lie under
# a folder that is root's alone (a clone in mktemp -d).
install -m 0755 "$cli" "$work/cipherdesk-cli" || skip "cannot copy the program for the user"
cli=$work/cipherdesk-cli
home=$work/home
mkdir -p "$home/data"
printf 'plain\n' >"$home/plain"
chown -R "$user:$(id -g "$user")" "$home"
chmod 0700 "$home" "$home/data"

# run WHEN ARGS...: the program as the user, the opens of /etc/passwd from
# the WHEN-th on failing (strace's when=); stderr in $work/err.
run() {
  local when=$1
  shift
  # (LeakSanitizer's check at exit cannot run in a traced program.)
  env HOME="$home" XDG_DATA_HOME="$home/data" LC_ALL=C.UTF-8 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -u "$user" -f -qq -o /dev/null -P /etc/passwd -e trace=openat \
    -e "inject=openat:error=EMFILE:when=$when" "$cli" "$@" >"$work/out" 2>"$work/err"
}
message="cipherdesk-cli: the user database has no entry for your user id $uid, or cannot be read: your key container is named after your login name, so nothing was done"

# 1. Every lookup fails: every command that needs the container says so and
#    makes nothing.
for command in "init" "encrypt $home/plain $home/plain.enc" "key show" "key export --out $home/keys.backup"; do
  # shellcheck disable=SC2086
  run 1+ $command
  status=$?
  [[ $status -eq 1 ]] || fail "$command without a login name: status $status, not 1"
  [[ $(cat "$work/err") == "$message" ]] || fail "$command without a login name said: $(cat "$work/err")"
done
[[ -z $(ls -A "$home/data") ]] || fail "something was made without a login name: $(find "$home/data")"
[[ ! -e $home/plain.enc && ! -e $home/keys.backup ]] || fail "an output was written without a login name"

# 2. The name is found once, and every later lookup fails: the run works on
#    the user's own container to its end.
run 2+ init
status=$?
[[ $status -eq 0 ]] || fail "init with later lookups failing: status $status: $(cat "$work/err")"
[[ $(ls "$home/data/cipherdesk/keys") == "$user" ]] ||
  fail "the containers made: $(ls "$home/data/cipherdesk/keys"), not $user alone"
run 2+ encrypt "$home/plain" "$home/plain.enc"
[[ $? -eq 0 && -s $home/plain.enc ]] || fail "encrypt with later lookups failing: $(cat "$work/err")"
[[ $(ls "$home/data/cipherdesk/keys") == "$user" ]] || fail "encrypt made another container"

((failures == 0)) && echo "no login name, no key work; a name once found is kept"
exit $((failures > 0))
