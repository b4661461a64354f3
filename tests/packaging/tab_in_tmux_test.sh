#!/usr/bin/env bash
# Tab pressed in an interactive bash in tmux completes a command, an option and the files of a
# rebuild, and the screen shows the line as completed.
# Usage: tab_in_tmux_test.sh TOOL_DIR COMPLETION_DIR
set -uo pipefail
tool_dir=$1 completion_dir=$2
scratch=$(mktemp -d)
socket="vantor-tab-test-$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
touch "$scratch/map.bsp" "$scratch/map.txt" "$scratch/notes.dat"

cat >"$scratch/bashrc" <<RC
PS1='$ '
source /usr/share/bash-completion/bash_completion
source '$completion_dir/vantor-bsp'
export PATH='$tool_dir':\$PATH
cd '$scratch'
RC
tmux -L "$socket" -f /dev/null new-session -d -x 160 -y 20 \
    "env -i HOME='$scratch' TERM=screen PATH='$PATH' bash --noprofile --rcfile '$scratch/bashrc' -i"

screen_line() { # the last line of the screen that holds a prompt (tmux drops trailing spaces)
    tmux -L "$socket" capture-pane -p | grep '^\$' | tail -n 1
}
wait_for() { # a prompt line equal to $1 but for trailing spaces, for up to ten seconds
    local i expected="${1%"${1##*[! ]}"}"
    for ((i = 0; i < 100; i++)); do
        [ "$(screen_line)" = "$expected" ] && return 0
        sleep 0.1
    done
    return 1
}

wait_for '$ ' || { echo "FAIL: no prompt"; tmux -L "$socket" capture-pane -p; exit 1; }
failures=0
# Each case: keys typed (Tab as "Tab"), then the line the screen must show.
type_and_expect() {
    local expected=$1
    shift
    tmux -L "$socket" send-keys "$@"
    if ! wait_for "$expected"; then
        echo "FAIL: after typing [$*] the screen shows [$(screen_line)], expected [$expected]"
        failures=$((failures + 1))
    fi
    tmux -L "$socket" send-keys C-u
    wait_for '$ '
}
type_and_expect '$ vantor-bsp rebuild ' "vantor-bsp reb" Tab
type_and_expect '$ vantor-bsp apply --dry-run ' "vantor-bsp apply --dr" Tab
type_and_expect '$ vantor-bsp rebuild map.bsp map.txt ' "vantor-bsp rebuild m" Tab "m" Tab

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "Tab in tmux: every line completed"
