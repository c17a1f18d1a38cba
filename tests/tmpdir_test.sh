#!/usr/bin/env bash
# tmpdir.sh as CTest uses it: each run (here, each parent process) has its own folder, which
# another run's setup and check leave alone while the run lives, and remove once it has
# ended without its check; the repeats of a run share it and its last check removes it;
# and the check fails, naming them, on what a failed test may leave behind,
# folders that their owner may not read or write among them (those cases bind an ordinary
# user only: root skips them).
# Usage: tmpdir_test.sh TMPDIR_SCRIPT
set -uo pipefail
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tmpdir_test.XXXXXX")
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

base="$work/run [folder], *"
dir=$("$script" path "$base" $$)
[[ $dir == "$base"-* ]] || fail "the run's folder '$dir' is not named after '$base'"
[[ $("$script" run "$base" printenv TMPDIR) == "$dir" ]] || fail "run gives another TMPDIR than '$dir'"

# Another run, started while this one works, in the same build folder: one process, which
# prints whether its folder was there between its setup and its check, and the folder.
"$script" setup "$base" || fail "setup"
touch "$dir/in use"
cat >"$work/other" <<'EOF'
script=$1 base=$2
"$script" setup "$base" || exit 1
dir=$("$script" path "$base" $$)
had=no
[[ ! -d $dir ]] || had=yes
"$script" check "$base" >/dev/null || exit 1
echo "$had $dir"
EOF
read -r other_had other_dir < <(bash "$work/other" "$script" "$base")
[[ -n ${other_dir:-} && $other_dir != "$dir" ]] || fail "two runs share the folder '$dir' (or the other run failed)"
[[ ${other_had:-} == yes ]] || fail "the other run's setup made no folder"
[[ -e "$dir/in use" ]] || fail "the other run emptied this run's folder"
[[ ! -e ${other_dir:-/nonexistent} ]] || fail "the other run's check left its folder"
rm "$dir/in use"

# A run killed in the middle leaves its folder; the next run's setup removes it, and leaves
# alone the folders of live runs and of runs that it cannot know to be over (a pid of
# another PID namespace). A process that has ended stands for the killed run.
ended_dir=$(bash -c '"$1" setup "$2" && touch "$("$1" path "$2" $$)/left" && "$1" path "$2" $$' _ "$script" "$base")
foreign="$base-0badf00d"
mkdir "$foreign" && echo "1 1 1 pid:[1]" >"$foreign.passes"
"$script" setup "$base" || fail "setup beside an ended run"
touch "$dir/in use"
read -r _ other_dir < <(bash "$work/other" "$script" "$base")
[[ -n ${ended_dir:-} && ! -e $ended_dir && ! -e $ended_dir.passes ]] ||
  fail "the folder of a run that ended without its check was left: '$ended_dir'"
[[ -e "$dir/in use" ]] || fail "another run's setup emptied the folder of a live run"
[[ -d $foreign && -f $foreign.passes ]] || fail "a run of another PID namespace lost its folder"
[[ ! -e ${other_dir:-/nonexistent} ]] || fail "the other run's check left its folder"
rm -rf "$dir/in use" "$foreign" "$foreign.passes"
"$script" check "$base" >/dev/null || fail "check after the other runs"

# --repeat until-fail:3 runs the setup three times, then the tests, then the check three times.
{ "$script" setup "$base" && "$script" setup "$base"; } || fail "repeated setup"
for pass in 1 2 3; do
  "$script" check "$base" >/dev/null || fail "check, pass $pass of 3"
  if [[ $pass -lt 3 ]]; then [[ -d $dir ]] || fail "check removed the folder at pass $pass of 3"; fi
done
[[ ! -e $dir && ! -e $dir.passes ]] || fail "the last check left the folder or its count"
# (Not through $(...): the script's parent process names the run.)
"$script" check "$base" >"$work/out" 2>&1 && fail "check passed with the folder gone"
out=$(<"$work/out")
grep -q "a test removed the run's own temporary folder" <<<"$out" || fail "check did not say the folder is gone: $out"

# leave MODE: a run's folder that holds ./kept/file, the folder kept with MODE.
modes=(700)
[[ $(id -u) -eq 0 ]] || modes+=(500 000)
for mode in "${modes[@]}"; do
  "$script" setup "$base" || fail "setup (kept/ of mode $mode to come)"
  mkdir "$dir/kept" && touch "$dir/kept/file" && chmod "$mode" "$dir/kept"
  "$script" check "$base" >"$work/out" 2>&1 && fail "check passed with kept/ of mode $mode left"
  out=$(<"$work/out")
  grep -qx "./kept/file" <<<"$out" || fail "check did not name ./kept/file (mode $mode): $out"
  [[ ! -e $dir && ! -e $dir.passes ]] || fail "check left the folder in place (kept/ of mode $mode)"
done

[[ $failed -eq 0 ]] && echo "tmpdir test: passed"
exit $failed
