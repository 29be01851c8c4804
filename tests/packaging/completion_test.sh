#!/usr/bin/env bash
# The bash completion of cipherdesk-cli offers the commands, each command's
# options and file names where files are wanted. bash-completion's helpers are
# stood in for, so that the test needs bash alone.
# usage: completion_test.sh COMPLETION-FILE
set -uo pipefail
_init_completion() {
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
}
_filedir() { COMPREPLY=("<files>"); }
# shellcheck source=/dev/null
source "$1" || { echo "completion test FAILED: cannot load $1" >&2; exit 1; }
complete -p cipherdesk-cli >/dev/null || { echo "completion test FAILED: nothing completes cipherdesk-cli" >&2; exit 1; }

failures=0
# expect "WORDS BEFORE THE CURSOR|WORD AT THE CURSOR" "OFFERED"
expect() {
  local before=${1%|*} current=${1##*|}
  read -r -a COMP_WORDS <<<"cipherdesk-cli $before"
  COMP_WORDS+=("$current")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _cipherdesk_cli
  if [[ "${COMPREPLY[*]}" != "$2" ]]; then
    echo "completion test FAILED: 'cipherdesk-cli $before $current' offers '${COMPREPLY[*]}', not '$2'" >&2
    failures=$((failures + 1))
  fi
}

expect "|" "init encrypt decrypt encrypt-text decrypt-text encrypt-files decrypt-files inspect recrypt key help --help --version"
expect "|en" "encrypt encrypt-text encrypt-files"
expect "decrypt-files|--" "--recursive --force --dry-run --compat --password --password-file --password-stdin --quiet --help"
expect "encrypt-files -r|" "<files>"
expect "|--v" "--version"
expect "encrypt|--" "--compat --password --password-file --password-stdin --force --quiet --help"
expect "decrypt-text|--" "--compat --password --password-file --force --quiet --help"
expect "decrypt --compat|" "windows windows-base"
expect "decrypt --compat windows|" "<files>"
expect "recrypt|" "<files>"
expect "inspect a.EnCrypt|" "<files>"
expect "key|" "show export import"
expect "key export --out|" "<files>"
expect "key import|" "<files>"
expect "help|de" "decrypt decrypt-text decrypt-files"
expect "encrypt --password-file|" "<files>"
expect "--password-file secret.txt decrypt|" "<files>"
expect "decrypt in.enc|" "<files>"
expect "init|" ""
((failures == 0)) || exit 1
echo "completion: every case offered as expected"
