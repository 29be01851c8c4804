#!/usr/bin/env bash
# The built program under system-call failures that strace injects: write,
# fsync, fdatasync, sync_file_range, rename (renameat, renameat2), openat,
# openat2, read, mmap, brk and linkat, each at occurrences swept over the
# run, for the file commands (new and replaced destinations, both forms, a
# recipient, many files at once), the text commands, inspect, key show, key
# export (a backup and a public key), key import of a platform key, init,
# and recrypt. Besides the sampled occurrences, each opening of a key pair's
# file is made to fail: a lookup that fails once, under a run that goes on.
# For every injected failure the run must either exit non-zero with a
# message, or exit 0 with its output whole and no error line (a warning is
# labelled so), and a sync that failed under a run that exits 0 must be
# warned of; the key store and every existing destination must be byte for
# byte as before unless the run succeeded, and nothing may be left beside
# the outputs. A crash or an abort fails the test.
#
# By default a sample of the occurrences of each call is tried, spread over
# the run from the first to the last, so that the whole takes a few minutes;
# CIPHERDESK_FAULTS_EXHAUSTIVE=1 tries every occurrence (hours);
# CIPHERDESK_FAULTS_ONLY=NAME,NAME... runs those scenarios alone.
# Skipped, with the reason, where strace is missing or cannot trace.
#
# usage: syscall_faults_test.sh CIPHERDESK-CLI
set -uo pipefail
cli=$(realpath "$1")
vectors=$(realpath "$(dirname "$0")/../vectors")

skip() { echo "SKIPPED: $*"; exit 77; }
command -v strace >/dev/null || skip "strace is not installed (scripts/install-deps.sh installs it)"
strace -f -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here (ptrace is not allowed)"
command -v sha256sum >/dev/null || skip "sha256sum is missing"

exhaustive=${CIPHERDESK_FAULTS_EXHAUSTIVE:-0}
calls=(write fsync fdatasync sync_file_range rename renameat renameat2 openat openat2 read mmap brk linkat)

work=$(mktemp -d "${TMPDIR:-/tmp}/cipherdesk-faults-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
runs=0
before_start=0
fail() {
  echo "syscall faults test FAILED: $*" >&2
  failures=$((failures + 1))
}

# The program in the home $1, with standard input from $2 (a file or
# /dev/null), the rest its arguments, under strace with the options in the
# array `faults` (none: without strace); its status, output and messages in
# $work/{status,out,err}.
run_cli() {
  local home=$1 input=$2
  shift 2
  # (The shell's own word on a child that died of a signal is not wanted:
  # check_run says what it means.)
  local tracer=()
  ((${#faults[@]} == 0)) || tracer=(strace -f -qq -o "$work/trace" "${faults[@]}")
  (
    cd "$home/work" &&
      HOME="$home" XDG_DATA_HOME="$home/data" LC_ALL=C.UTF-8 \
        timeout 120 "${tracer[@]}" "$cli" "$@" <"$input" >"$work/out" 2>"$work/err"
  ) 2>/dev/null
  echo $? >"$work/status"
}

# Every file below $1 with its mode and digest, for "as before".
snapshot() {
  (cd "$1" && find . -printf '%p %y %m\n' | sort && find . -type f -exec sha256sum {} + | sort -k 2)
}

# A fresh home from the template, in $work/run.
fresh_home() {
  rm -rf "$work/run"
  cp -a "$work/template" "$work/run"
}

# The template: a key container, sources, encrypted inputs and existing
# destinations, all made without faults.
make_template() {
  local home=$work/template
  mkdir -p "$home/data" "$home/work"
  chmod 0700 "$home" "$home/data"
  local faults=()
  run_cli "$home" /dev/null init -q
  [[ $(cat "$work/status") == 0 ]] || { fail "init for the template: $(cat "$work/err")"; exit 1; }
  head -c 300000 /dev/urandom >"$home/work/source"
  printf 'pw\n' >"$home/work/password"
  printf 'a long passphrase\n' >"$home/work/passphrase"
  printf 'a short text for the text commands' >"$home/work/text"
  run_cli "$home" /dev/null encrypt -q source source.enc
  run_cli "$home" "$home/work/password" encrypt -q --password-stdin source source.penc
  run_cli "$home" "$home/work/text" encrypt-text -q
  cp "$work/out" "$home/work/text.hex"
  printf 'the old content of a destination\n' >"$home/work/old.out"
  chmod 0640 "$home/work/old.out"
  run_cli "$home" /dev/null key export --public --out own.pub
  cp "$vectors/legacy-platform/exchange.privblob" "$home/work/platform.privblob"
  head -c 5000 /dev/urandom >"$home/work/second"
  cp "$home/work/source" "$home/work/third"
  run_cli "$home" /dev/null encrypt -q third third.EnCrypt
  rm "$home/work/third"
  # Text, so that a password's decryption is shown right and recrypted.
  for ((line = 1; line <= 300; line++)); do echo "Line $line of a plain letter, with words in it."; done >"$work/letter"
  run_cli "$home" "$home/work/password" encrypt -q --password-stdin "$work/letter" letter.penc
}

# scenario NAME INPUT OUTPUT CHECK ARGS...: INPUT is the standard input
# (relative to the work folder, or /dev/null); OUTPUT the file the run
# writes ("-": standard output; "" none); CHECK how a whole output is told:
#   source    it decrypts to the source, through the program, without faults
#   psource   the same with the password
#   text      standard output is hex text that decrypts to the text
#   plaintext standard output is the text
#   plain     it is the source itself
#   store     the key store holds both pairs
#   backup    it is a key backup that `key import` accepts
#   public    it is the public key of the store's exchange pair
#   kept      the store holds the platform key as a decrypt-only key
#   batch     source.EnCrypt and second.EnCrypt decrypt to their sources
#   third     it decrypts the source (third.EnCrypt was made of it)
#   recrypted letter.penc is now under the store's own pair, and decrypts to
#             the letter
#   listed    standard output says something of the file (inspect, key show)
# OUTPUT may name two files, separated by a comma. The store must stay as it
# was unless CHECK is "store" or "kept".
declare -a scenario_names=()
declare -A scenario_input=() scenario_output=() scenario_check=() scenario_args=() scenario_samples=()
scenario() {
  local name=$1
  scenario_names+=("$name")
  scenario_input[$name]=$2
  scenario_output[$name]=$3
  scenario_check[$name]=$4
  scenario_samples[$name]=$5
  shift 5
  scenario_args[$name]="$*"
}
# The last number: how many occurrences of each call are tried by default.
scenario encrypt-new /dev/null new.enc source 4 encrypt -q source new.enc
scenario encrypt-replace /dev/null old.out source 4 encrypt -q -f source old.out
scenario decrypt-new /dev/null new.out plain 4 decrypt -q source.enc new.out
scenario decrypt-replace /dev/null old.out plain 4 decrypt -q -f source.enc old.out
scenario decrypt-password password new.out plain 3 decrypt -q --password-stdin source.penc new.out
scenario encrypt-text text - text 3 encrypt-text -q
scenario decrypt-text text.hex - plaintext 3 decrypt-text -q
scenario key-export passphrase keys.backup backup 2 key export --passphrase-stdin --out keys.backup
scenario init /dev/null "" store 2 init -q
scenario encrypt-recipient /dev/null new.enc source 1 encrypt -q -r own.pub source new.enc
scenario encrypt-files /dev/null source.EnCrypt,second.EnCrypt batch 2 encrypt-files -q source second
scenario decrypt-files /dev/null third third 1 decrypt-files -q third.EnCrypt
scenario inspect /dev/null - listed 1 inspect source.enc
scenario key-show /dev/null - listed 1 key show
scenario key-export-public /dev/null new.pub public 2 key export --public --out new.pub
scenario key-import-platform /dev/null "" kept 2 key import platform.privblob
scenario recrypt password letter.penc recrypted 2 recrypt -q --password-stdin letter.penc

# The occurrences of each call in one run of a scenario: for each call, the
# most that one thread made; then "pair N" for each occurrence of openat(2),
# in the thread that made most, that opens a key pair's file.
count_calls() {
  local name=$1 home=$work/run
  fresh_home
  local input=${scenario_input[$name]}
  [[ $input == /dev/null ]] || input=$home/work/$input
  if [[ $name == init ]]; then rm -rf "$home/data/cipherdesk"; fi
  local faults=(-e "trace=$(IFS=,; echo "${calls[*]}")")
  # shellcheck disable=SC2086
  run_cli "$home" "$input" ${scenario_args[$name]}
  [[ $(cat "$work/status") == 0 ]] || fail "$name without faults: $(cat "$work/err")"
  awk '$2 !~ /^<\.\.\./ { split($2, call, "("); n[call[1] " " $1]++
                            if (call[1] == "openat" && $0 ~ /"(signature|exchange)\.pem"/) pair[$1] = pair[$1] " " n[call[1] " " $1] }
       END { for (k in n) { split(k, part, " "); if (n[k] > most[part[1]]) { most[part[1]] = n[k]; busiest[part[1]] = part[2] } }
             for (c in most) print c, most[c]
             if ("openat" in busiest) { m = split(pair[busiest["openat"]], at, " "); for (i = 1; i <= m; i++) print "pair", at[i] } }' "$work/trace"
}

# The occurrences to try of `total`: all of them when exhaustive or few,
# else `samples` spread from the first to the last.
occurrences() {
  local total=$1 samples=$2
  if ((exhaustive || total <= samples)); then
    seq 1 "$total"
    return
  fi
  if ((samples == 1)); then
    echo $(((total + 1) / 2))
    return
  fi
  local k
  for ((k = 0; k < samples; k++)); do
    echo $((1 + k * (total - 1) / (samples - 1)))
  done | sort -nu
}

errno_for() {
  case $1 in
    write) echo ENOSPC ;;
    openat) echo EMFILE ;;
    mmap) echo ENOMEM ;;
    *) echo EIO ;;
  esac
}

# Whether the output of a run that exited 0 is whole.
output_whole() {
  local name=$1 home=$work/run output=${scenario_output[$1]}
  local faults=()
  case ${scenario_check[$name]} in
    source)
      cp "$home/work/$output" "$work/check.enc"
      run_cli "$home" /dev/null decrypt -q -f "$work/check.enc" "$work/check.out"
      cmp -s "$work/check.out" "$home/work/source"
      ;;
    plain) cmp -s "$home/work/$output" "$home/work/source" ;;
    text)
      cp "$work/out" "$work/check.hex"
      run_cli "$home" "$work/check.hex" decrypt-text -q
      cmp -s "$work/out" "$home/work/text"
      ;;
    plaintext) cmp -s "$work/out" "$home/work/text" ;;
    backup)
      rm -rf "$work/import"
      mkdir -p "$work/import/data" "$work/import/work"
      chmod 0700 "$work/import" "$work/import/data"
      cp "$home/work/keys.backup" "$work/import/work/"
      run_cli "$work/import" "$home/work/passphrase" key import --passphrase-stdin keys.backup
      [[ $(cat "$work/status") == 0 ]]
      ;;
    store)
      run_cli "$home" /dev/null key show
      [[ $(cat "$work/status") == 0 ]] && grep -q '^signature ' "$work/out" && grep -q '^exchange ' "$work/out"
      ;;
    public) cmp -s "$home/work/$output" "$home/work/own.pub" ;;
    kept)
      run_cli "$home" /dev/null key show
      [[ $(cat "$work/status") == 0 ]] && grep -q '^imported .* decrypt only$' "$work/out"
      ;;
    batch)
      local file
      for file in source second; do
        cp "$home/work/$file.EnCrypt" "$work/check.enc"
        run_cli "$home" /dev/null decrypt -q -f "$work/check.enc" "$work/check.out"
        cmp -s "$work/check.out" "$home/work/$file" || return 1
      done
      ;;
    third) cmp -s "$home/work/third" "$home/work/source" ;;
    recrypted)
      cp "$home/work/letter.penc" "$work/check.enc"
      run_cli "$home" /dev/null decrypt -q -f "$work/check.enc" "$work/check.out"
      cmp -s "$work/check.out" "$work/letter"
      ;;
    listed) [[ -s $work/out ]] ;;
  esac
}

# Whether the run's trace shows a sync that failed: injected into fsync(2)
# or fdatasync(2). (sync_file_range(2) only starts the writing back early; the
# fsync that follows is what makes an output safe.)
sync_failed() {
  grep -qE '^[0-9]+ +(fsync|fdatasync)\(.*\(INJECTED\)' "$work/trace"
}

# Checks one run of scenario $1 with the failure described in $2.
check_run() {
  local name=$1 what=$2 home=$work/run status output=${scenario_output[$1]}
  status=$(cat "$work/status")
  local err
  err=$(cat "$work/err")
  # 124: timeout ended a hang; 128 and more: a signal (a crash, an abort).
  if ((status == 124 || status >= 128)); then
    # The dynamic loader dies on some failures of its own mmap(2) calls,
    # before the program's first instruction (main makes itself
    # non-dumpable first thing): not the program's crash.
    if ((status != 124)) && ! grep -q 'prctl(PR_SET_DUMPABLE' "$work/trace"; then
      before_start=$((before_start + 1))
      return
    fi
    fail "$name, $what: status $status (a crash, an abort or a hang): $err"
    return
  fi
  # The dynamic loader may end the run over a failure of its own, with its
  # own words ("out of memory"), before the program's first instruction.
  if ((status == 127)) && ! grep -q 'prctl(PR_SET_DUMPABLE' "$work/trace"; then
    before_start=$((before_start + 1))
    return
  fi
  if ((status != 0)); then
    [[ -n $err ]] || fail "$name, $what: status $status without a message"
    if [[ $err != *"error while loading shared libraries"* ]]; then
      grep -qv -e '^cipherdesk-cli: ' -e '^  ' <<<"$err" && fail "$name, $what: a message line without the prefix: $err"
    fi
  else
    # Exit 0: no error line, unless labelled a warning.
    local line
    while IFS= read -r line; do
      [[ -n $line ]] || continue
      case $line in
        "cipherdesk-cli: warning: "* | "cipherdesk-cli: backed up both key pairs "* | "  signature "* | \
          "  exchange "* | "cipherdesk-cli: created key container "* | "cipherdesk-cli: creating the "* | \
          "cipherdesk-cli: your key container is "* | "cipherdesk-cli: wrote the exchange public key "* | \
          "cipherdesk-cli: imported the "* | "  imported "*) ;;
        *) fail "$name, $what: exit 0 with the line: $line" ;;
      esac
    done <<<"$err"
    output_whole "$name" || fail "$name, $what: exit 0, but the output is not whole"
    # A sync that failed is said: what it should have made safe may be gone
    # after a crash.
    if sync_failed && ! grep -q '^cipherdesk-cli: warning: ' <<<"$err"; then
      fail "$name, $what: exit 0 after a failed sync, with no warning"
    fi
  fi
  # The store as before, unless this run was to make it or add to it.
  # (A key import that failed leaves it as it was all the same.)
  local check=${scenario_check[$name]}
  if [[ $check != store && ($check != kept || $status != 0) ]]; then
    [[ $(snapshot "$home/data") == "$(cat "$work/store.before")" ]] || fail "$name, $what: the key store changed"
  fi
  # The existing destination as before unless the run succeeded; nothing
  # beside the outputs.
  local expected
  expected=$(cd "$work/template/work" && ls -A)
  if ((status == 0)) && [[ -n $output && $output != - ]]; then
    expected=$(printf '%s\n%s\n' "$expected" "${output//,/$'\n'}" | sort -u)
  fi
  # A run over many files may complete some and fail at another.
  if ((status != 0)) && [[ $output == *,* ]]; then
    local made
    for made in ${output//,/ }; do
      [[ -e $home/work/$made ]] && expected=$(printf '%s\n%s\n' "$expected" "$made" | sort -u)
    done
  fi
  [[ $(cd "$home/work" && ls -A | sort) == "$(sort <<<"$expected")" ]] ||
    fail "$name, $what: the work folder holds $(cd "$home/work" && ls -A | tr '\n' ' ')"
  # An existing file that the run was to replace is as it was.
  if ((status != 0)) && [[ -n $output && $output != - && $output != *,* && -e $work/template/work/$output ]]; then
    cmp -s "$home/work/$output" "$work/template/work/$output" || fail "$name, $what: a failed run changed $output"
  fi
  if [[ ${scenario_check[$name]} == store ]] && ((status != 0)); then
    # A failed setup leaves what it finished whole: each pair file a key,
    # no temporary file.
    local file
    for file in "$home/data"/cipherdesk/keys/*/*; do
      [[ -e $file ]] || continue
      case $(basename "$file") in
        signature.pem | exchange.pem) grep -q -- '-----END PRIVATE KEY-----' "$file" || fail "$name, $what: $file is not whole" ;;
        *) fail "$name, $what: the setup left $file" ;;
      esac
    done
  fi
}

make_template
snapshot "$work/template/data" >"$work/store.before"
started=$SECONDS
only=${CIPHERDESK_FAULTS_ONLY:-}
scenarios_run=0
for name in "${scenario_names[@]}"; do
  [[ -z $only || ,$only, == *",$name,"* ]] || continue
  scenarios_run=$((scenarios_run + 1))
  declare -A totals=()
  pair_opens=()
  while read -r call total; do
    if [[ $call == pair ]]; then pair_opens+=("$total"); else totals[$call]=$total; fi
  done < <(count_calls "$name")
  for call in "${calls[@]}"; do
    total=${totals[$call]:-0}
    ((total > 0)) || continue
    extra=()
    [[ $call == openat ]] && extra=("${pair_opens[@]}")
    for when in $( (occurrences "$total" "${scenario_samples[$name]}"; printf '%s\n' "${extra[@]}") | sort -nu); do
      fresh_home
      home=$work/run
      [[ $name == init ]] && rm -rf "$home/data/cipherdesk"
      input=${scenario_input[$name]}
      [[ $input == /dev/null ]] || input=$home/work/$input
      retval_or_error="error=$(errno_for "$call")"
      # A failed brk(2) returns the old break, not an error number.
      [[ $call == brk ]] && retval_or_error="retval=0"
      faults=(-e "trace=$call,prctl" -e "inject=$call:$retval_or_error:when=$when")
      # shellcheck disable=SC2086
      run_cli "$home" "$input" ${scenario_args[$name]}
      runs=$((runs + 1))
      check_run "$name" "$call $when of $total ($retval_or_error)"
    done
  done
  unset totals
  echo "$name: done at $((SECONDS - started)) s"
done

((scenarios_run > 0)) || fail "no scenario is named '$only'"
echo "$runs runs with an injected failure in $((SECONDS - started)) s, $failures failures" \
  "($before_start ended by the dynamic loader before the program started)"
exit $((failures > 0))
