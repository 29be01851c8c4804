#!/usr/bin/env bash
# A second user plants symbolic links and files where the user's outputs go,
# in a folder that everyone may write (as /tmp), to have the user's plaintext
# written into a file the planter can read, or to have the user's own files
# overwritten. Each attempt must fail with a message and change nothing; the
# user's own link there is still followed. Two users are made with useradd
# for the run, so it needs root; elsewhere it says why and is skipped.
# usage: planted_link_test.sh CIPHERDESK-CLI
set -uo pipefail
cli=$1

skip() { echo "SKIPPED: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "making a second user needs root (useradd)"
for tool in useradd userdel setpriv mkfifo; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done

victim=cdvictim$$
planter=cdplanter$$
work=$(mktemp -d /tmp/cipherdesk-links-XXXXXX)
cleanup() {
  exec 3>&- 2>/dev/null
  userdel "$victim" >/dev/null 2>&1
  userdel "$planter" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
for user in "$victim" "$planter"; do
  useradd --no-create-home --no-user-group --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
    skip "useradd cannot make the user $user here"
done

failures=0
fail() { echo "planted link test FAILED: $*" >&2; failures=$((failures + 1)); }

# as USER COMMAND...: run as USER alone (its own ids, no other groups).
as() {
  local user=$1
  shift
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "$@"
}
home=$work/victim
as_victim() { as "$victim" env HOME="$home" XDG_DATA_HOME="$home/data" LC_ALL=C.UTF-8 "$cli" "$@"; }

chmod 0755 "$work"
mkdir -p "$home/pub" "$home/data"
chmod 0711 "$home"
printf 'public notes\n' >"$home/pub/notes.txt"
printf 'the shell settings\n' >"$home/.bashrc"
printf 'own file\n' >"$home/pub/own.txt"
chmod 0644 "$home/pub/notes.txt" "$home/.bashrc" "$home/pub/own.txt"
chmod 0700 "$home/data"
chown -R "$victim:$(id -g "$victim")" "$home"
shared=$work/shared
mkdir "$shared"
chmod 1777 "$shared"
# The program from a folder the users can reach: the build tree may lie under
# a folder that is root's alone (a clone in mktemp -d).
install -m 0755 "$cli" "$work/cipherdesk-cli" || skip "cannot copy the program for the users"
cli=$work/cipherdesk-cli
as "$victim" test -x "$cli" || skip "the other users cannot run $cli"

printf 'the secret plaintext\n' >"$home/secret"
chown "$victim:$(id -g "$victim")" "$home/secret"
chmod 0600 "$home/secret"
printf 'pw\n' | as_victim encrypt -q --password-stdin "$home/secret" "$home/secret.penc" ||
  { fail "cannot make the test's encrypted file"; exit 1; }

# Waits until process $1 reads its standard input (the password).
await_password_read() {
  for _ in $(seq 600); do
    [[ $(cut -d' ' -f1,2 "/proc/$1/syscall" 2>/dev/null) == "0 0x0" ]] && return 0
    sleep 0.1
  done
  return 1
}

# 1. No -f, nothing at the destination when the run looks; the link is
#    planted while it waits for the password.
mkfifo "$work/password"
# A subshell that becomes the program, so that $! is the program's process.
(exec setpriv --reuid="$victim" --regid="$(id -g "$victim")" --clear-groups -- \
  env HOME="$home" XDG_DATA_HOME="$home/data" LC_ALL=C.UTF-8 \
  "$cli" decrypt --password-stdin "$home/secret.penc" "$shared/plain.txt" <"$work/password" 2>"$work/err1") &
run=$!
exec 3>"$work/password"
await_password_read "$run" || fail "the run never asked for its password"
as "$planter" ln -s "$home/pub/notes.txt" "$shared/plain.txt" || fail "the planter cannot make the link"
printf 'pw\n' >&3
exec 3>&-
wait "$run"
status=$?
[[ $status -eq 1 ]] || fail "a link planted while the password was asked: status $status, not 1"
grep -q "Cannot create file $shared/plain.txt: File exists" "$work/err1" ||
  fail "a link planted while the password was asked: no 'exists' message: $(cat "$work/err1")"
[[ $(cat "$home/pub/notes.txt") == "public notes" ]] || fail "the plaintext went through the planted link"
[[ -L $shared/plain.txt ]] || fail "the planted link was replaced"

# 2. -f onto a link the planter made to the user's .bashrc.
as "$planter" ln -s "$home/.bashrc" "$shared/out.enc"
printf 'pw\n' | as_victim encrypt -f --password-stdin "$home/secret" "$shared/out.enc" 2>"$work/err2"
status=$?
[[ $status -eq 1 ]] || fail "-f onto a planted link: status $status, not 1"
grep -q "Cannot create file $shared/out.enc: another user's symbolic link or file in a folder that others may write is not followed or replaced" "$work/err2" ||
  fail "-f onto a planted link: no message on the link: $(cat "$work/err2")"
[[ $(cat "$home/.bashrc") == "the shell settings" ]] || fail "-f onto a planted link replaced .bashrc"

# 3. -f onto a file of the planter's there: replacing it would give the
#    planter the plaintext, in a file the planter owns.
printf "the planter's file\n" >"$shared/theirs.txt"
chown "$planter" "$shared/theirs.txt"
chmod 0666 "$shared/theirs.txt"
printf 'pw\n' | as_victim decrypt -f --password-stdin "$home/secret.penc" "$shared/theirs.txt" 2>"$work/err3"
status=$?
[[ $status -eq 1 ]] || fail "-f onto the planter's file: status $status, not 1"
[[ $(cat "$shared/theirs.txt") == "the planter's file" ]] || fail "the planter's file received the plaintext"

# 4. The user's own link in the shared folder is followed, and stays a link.
as "$victim" ln -s "$home/pub/own.txt" "$shared/mine"
printf 'pw\n' | as_victim decrypt -f -q --password-stdin "$home/secret.penc" "$shared/mine" 2>"$work/err4" ||
  fail "-f onto the user's own link: $(cat "$work/err4")"
[[ -L $shared/mine ]] || fail "the user's own link is no longer a link"
[[ $(cat "$home/pub/own.txt") == "the secret plaintext" ]] || fail "the user's own link was not followed"

((failures == 0)) && echo "planted links and files: every attempt refused, the user's own link followed"
exit $((failures > 0))
