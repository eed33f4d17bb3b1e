#!/bin/sh
# Runs a program as a user would, with no input, and checks how it answers.
#   answer_check.sh STATUS PATTERN PROGRAM [ARGUMENT ...]
# STATUS: the exit status wanted, or "fail" for any but 0.  PATTERN: an extended regular
# expression that standard output or standard error must match.
want=$1
pattern=$2
shift 2
out=$("$@" </dev/null 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$want" = fail ]; then
  [ "$status" -ne 0 ] || { echo "answer_check: status 0, a failure was wanted"; exit 1; }
elif [ "$status" -ne "$want" ]; then
  echo "answer_check: status $status, $want was wanted"
  exit 1
fi
printf '%s\n' "$out" | grep -Eq -- "$pattern" || { echo "answer_check: no line matches $pattern"; exit 1; }
