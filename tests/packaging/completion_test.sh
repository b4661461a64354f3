#!/usr/bin/env bash
# What Tab offers for each position of a command line, through the completion functions as
# bash-completion calls them. Usage: completion_test.sh TOOL_DIR EDITOR_DIR COMPLETION_DIR
# Not "set -u": completion runs in interactive shells, where unset names are empty.
set -o pipefail
tool_dir=$1 editor_dir=$2 completion_dir=$3
source /usr/share/bash-completion/bash_completion
source "$completion_dir/vantor-bsp"
[ -f "$completion_dir/vantor-bsp-editor" ] && source "$completion_dir/vantor-bsp-editor"
export PATH="$tool_dir:$editor_dir:$PATH"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch a.bsp B.BSP d.ent e.cfg f.dat g.def ./-x.txt
mkdir sub
printf '{\r\n"classname" "worldspawn"\r\n}\r\n{\r\n"classname" "light"\r\n}\r\n' >c.txt

# Prints what Tab offers at the end of the line, sorted, on one line.
offers() {
    local line=$1 function=$2
    COMP_LINE=$line COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
check() { # line, exact offer ("=") or words the offer must hold ("~")
    local line=$1 how=$2 expected=$3 function=_vantor_bsp got word
    [[ $line == vantor-bsp-editor* ]] && function=_vantor_bsp_editor
    got=$(offers "$line" "$function")
    if [ "$how" = "=" ]; then
        [ "$got" = "$expected" ] && return
    else
        for word in $expected; do
            [[ " $got " == *" $word "* ]] || break
        done
        [[ " $got " == *" $word "* ]] && return
    fi
    echo "FAIL: [$line] offers [$got], expected $how [$expected]"
    failures=$((failures + 1))
}

check "vantor-bsp " "~" "--help --version apply census diff export info probe purge rebuild tree verify"
check "vantor-bsp reb" "=" "rebuild"
check "vantor-bsp apply --d" "=" "--dialect --dry-run"
check "vantor-bsp diff a.bsp c.txt --rules --dialect " "=" "modify replace"
check "vantor-bsp diff a.bsp c.txt --rules --e" "=" "--exact-order"
check "vantor-bsp apply -" "~" "-- --dry-run --in-place --json --out-dir -j -o"
check "vantor-bsp info -" "~" "-- --json"
check "vantor-bsp verify -j " "~" "1 $(nproc)"
# Maps where a map goes, entity texts where a text goes, and folders to go into.
check "vantor-bsp probe " "=" "B.BSP a.bsp sub"
check "vantor-bsp rebuild a.bsp " "=" "-x.txt c.txt d.ent sub"
check "vantor-bsp rebuild a.bsp c.txt " "=" "B.BSP a.bsp sub"
check "vantor-bsp rebuild a.bsp c.txt new.bsp " "=" ""
check "vantor-bsp rebuild --force a.bsp " "=" "-x.txt c.txt d.ent sub"
check "vantor-bsp export a.bsp -o " "=" "-x.txt c.txt d.ent sub"
check "vantor-bsp apply " "=" "-x.txt c.txt e.cfg sub"
check "vantor-bsp apply e.cfg " "=" "-x.txt B.BSP a.bsp c.txt d.ent sub"
check "vantor-bsp apply e.cfg a.bsp --out-dir " "=" "sub"
check "vantor-bsp apply -j 2 e.cfg " "=" "-x.txt B.BSP a.bsp c.txt d.ent sub"
check "vantor-bsp diff a.bsp " "=" "-x.txt B.BSP a.bsp c.txt d.ent sub"
# After "--" a word that begins with "-" is a file.
check "vantor-bsp verify -- -" "=" "-x.txt"
# The classnames of the file the purge is given.
check "vantor-bsp purge c.txt " "=" "light worldspawn"
check "vantor-bsp purge c.txt w" "=" "worldspawn"
check "vantor-bsp purge missing.txt " "=" ""
if declare -F _vantor_bsp_editor >/dev/null; then
    check "vantor-bsp-editor " "=" "B.BSP a.bsp sub"
    check "vantor-bsp-editor a.bsp " "=" "-x.txt c.txt d.ent sub"
    check "vantor-bsp-editor a.bsp c.txt " "=" ""
    check "vantor-bsp-editor --" "=" "-- --help --version"
fi

# A command the help names is completed as its synopsis says, "--name=VALUE" options included.
mkdir sub/bin
cat >sub/bin/vantor-bsp <<'HELP'
#!/bin/sh
printf '%s\n' 'Commands:' \
  '  check FILE|MAP... [--defs FILE] [--error=NAME] [--json]' \
  '                                              list every problem'
HELP
chmod +x sub/bin/vantor-bsp
touch h.fgd
PATH="$scratch/sub/bin:$PATH"
check "vantor-bsp ch" "=" "check"
check "vantor-bsp check --e" "=" "--error="
check "vantor-bsp check --defs " "=" "d.ent g.def h.fgd sub"
check "vantor-bsp check --error=x " "=" "-x.txt B.BSP a.bsp c.txt d.ent sub"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "completion: every case offers what it should"
