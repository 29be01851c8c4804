#!/usr/bin/env bash
# A second user plants symbolic links and files where the user's outputs go,
# in a folder that everyone may write (as /tmp), to have the user's plaintext
# written into a file the planter can read, or to have the user's own files
# overwritten. Each attempt must fail with a message and change nothing; the
# user's own link there is still followed. Then root works on the planter's
# tree while the planter swaps a name between a file and a link to root's
# own ciphertext, and names an output through the planter's link: nothing of
# root's may reach the planter. Two users are made with useradd for the run,
# so it needs root; elsewhere it says why and is skipped.
# CIPHERDESK_SWAP_TRIALS (default 3) and CIPHERDESK_SWAP_RUNS (default 5) set
# how many times the swap race is run.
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

# --- Root over the planter's files ------------------------------------------
roothome=$work/root
mkdir -p "$roothome/data"
chmod 0700 "$roothome" "$roothome/data"
as_root() { env HOME="$roothome" XDG_DATA_HOME="$roothome/data" LC_ALL=C.UTF-8 "$cli" "$@"; }
printf "root's secret plaintext\n" >"$roothome/secret"
chmod 0600 "$roothome/secret"
as_root encrypt -q "$roothome/secret" "$roothome/secret.EnCrypt" 2>/dev/null ||
  { fail "cannot make root's encrypted file"; exit 1; }
# A file of the planter's for the output to land in, open to everyone.
planted_output() {
  printf "the planter's file\n" >"$1"
  chown "$planter" "$1"
  chmod 0666 "$1"
}
# The planter's file is as it was: theirs, 0666, their text.
untouched() {
  [[ $(stat -c '%U %a' "$1") == "$planter 666" && $(cat "$1") == "the planter's file" ]]
}

# 5. An output named through the planter's link to a folder of theirs, in the
#    shared folder: the link is not followed, however the machine is set.
planterdir=$work/planter
mkdir "$planterdir"
chown "$planter" "$planterdir"
chmod 0755 "$planterdir"
planted_output "$planterdir/out"
as "$planter" ln -s "$planterdir" "$shared/LINK"
as_root decrypt -f "$roothome/secret.EnCrypt" "$shared/LINK/out" 2>"$work/err5"
status=$?
[[ $status -eq 1 ]] || fail "an output through the planter's link: status $status, not 1"
grep -q "Cannot create file $shared/LINK/out: another user's symbolic link" "$work/err5" ||
  fail "an output through the planter's link: no message on the link: $(cat "$work/err5")"
untouched "$planterdir/out" || fail "root's plaintext went through the planter's link into their file"

# 6. The planter's tree, with a name that is a link to root's ciphertext:
#    passed by with -r, and refused when named.
tree=$work/tree
mkdir "$tree"
chown "$planter" "$tree"
chmod 0755 "$tree"
planted_output "$tree/s"
as "$planter" ln -s "$roothome/secret.EnCrypt" "$tree/s.EnCrypt"
as_root decrypt-files -q -r -f "$tree" 2>"$work/err6"
untouched "$tree/s" || fail "decrypt-files -r followed the planter's link to root's ciphertext"
as_root decrypt-files -q -f "$tree/s.EnCrypt" 2>"$work/err6"
status=$?
[[ $status -eq 1 ]] || fail "decrypt-files of the planter's link by name: status $status, not 1"
grep -q "another user's symbolic link" "$work/err6" ||
  fail "decrypt-files of the planter's link by name: no message on the link: $(cat "$work/err6")"
untouched "$tree/s" || fail "decrypt-files followed the planter's link, named, to root's ciphertext"

# 7. The swap race: the planter keeps turning s.EnCrypt from a file of theirs
#    (not root's ciphertext) into the link and back while root decrypts the
#    tree, walked and named, with -f, again and again. Whatever moment each
#    look and each open falls on, nothing of root's reaches the planter's s.
head -c 2000 /dev/urandom >"$tree/garbage"
chown "$planter" "$tree/garbage"
rm -f "$tree/s.EnCrypt"
swapper() {
  while :; do
    ln -sfn "$roothome/secret.EnCrypt" "$tree/.link" && mv -fT "$tree/.link" "$tree/s.EnCrypt"
    cp "$tree/garbage" "$tree/.file" && mv -fT "$tree/.file" "$tree/s.EnCrypt"
  done
}
trials=${CIPHERDESK_SWAP_TRIALS:-3}
runs=${CIPHERDESK_SWAP_RUNS:-5}
leaks=0
for ((trial = 1; trial <= trials; trial++)); do
  planted_output "$tree/s"
  (exec setpriv --reuid="$planter" --regid="$(id -g "$planter")" --clear-groups -- bash -c "$(declare -f swapper); tree='$tree' roothome='$roothome' swapper") &
  swapping=$!
  for ((run = 1; run <= runs; run++)); do
    as_root decrypt-files -q -r -f "$tree" >/dev/null 2>&1
    as_root decrypt-files -q -f "$tree/s.EnCrypt" >/dev/null 2>&1
    untouched "$tree/s" || { leaks=$((leaks + 1)); break; }
  done
  kill "$swapping" 2>/dev/null
  wait "$swapping" 2>/dev/null
done
((leaks == 0)) || fail "the swap race changed the planter's s in $leaks of $trials trials"
grep -rqs "root's secret plaintext" "$tree" "$planterdir" "$shared" &&
  fail "root's plaintext is in a file the planter can reach"

((failures == 0)) && echo "planted links and files: every attempt refused, the user's own link followed"
exit $((failures > 0))
