#!/usr/bin/env bash
# The bash completion of cipherdesk-cli offers the commands, each command's
# options and values, and file names where files are wanted, with bash alone:
# nothing of the bash-completion package is loaded or stood in for. (Each
# command's options against the program's own declarations: cli_tests.)
# usage: completion_test.sh COMPLETION-FILE
set -uo pipefail
# shellcheck source=/dev/null
source "$1" || { echo "completion test FAILED: cannot load $1" >&2; exit 1; }
complete -p cipherdesk-cli >/dev/null || { echo "completion test FAILED: nothing completes cipherdesk-cli" >&2; exit 1; }

folder=$(mktemp -d) || exit 1
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch notes.txt notes.enc

failures=0
# expect "WORDS BEFORE THE CURSOR|WORD AT THE CURSOR" "OFFERED"
expect() {
  local before=${1%|*} current=${1##*|}
  read -r -a COMP_WORDS <<<"cipherdesk-cli $before"
  COMP_WORDS+=("$current")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _cipherdesk_cli
  local offered
  offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  local wanted
  wanted=$(printf '%s\n' $2 | sort | tr '\n' ' ')
  if [[ "$offered" != "$wanted" ]]; then
    echo "completion test FAILED: 'cipherdesk-cli $before $current' offers '$offered', not '$wanted'" >&2
    failures=$((failures + 1))
  fi
}

expect "|" "init encrypt decrypt encrypt-text decrypt-text encrypt-files decrypt-files key inspect recrypt help --help --version"
expect "|en" "encrypt encrypt-text encrypt-files"
expect "decrypt-files|--" "--recursive --force --dry-run --null --compat --password --password-file --password-stdin --quiet --help"
expect "encrypt-files -r|notes.t" "notes.txt"
expect "|--v" "--version"
expect "key|" "show export import"
expect "key show|--" "--help"
expect "key export|--" "--out --passphrase-file --passphrase-stdin --public --help"
expect "key import|--" "--passphrase-file --passphrase-stdin --help"
expect "key export --out|" "notes.enc notes.txt"
expect "key import|notes.t" "notes.txt"
expect "key show|notes.e" "notes.enc"
expect "encrypt -r|" "notes.enc notes.txt"
expect "encrypt|--r" "--recipient"
expect "help|de" "decrypt decrypt-text decrypt-files"
expect "help key|" "show export import"
expect "encrypt --password-file|" "notes.enc notes.txt"
expect "encrypt --compat|" "windows windows-base"
expect "encrypt-text --wrap|" ""
expect "--password-file secret.txt decrypt|" "notes.enc notes.txt"
expect "decrypt notes.enc|notes.t" "notes.txt"
expect "decrypt --compat windows|notes.e" "notes.enc"
expect "recrypt|notes.e" "notes.enc"
expect "inspect notes.enc|" "notes.enc notes.txt"
expect "init|" ""
expect "encrypt-text|" ""
((failures == 0)) || exit 1
echo "completion: every case offered as expected"
