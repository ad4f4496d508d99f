# Helpers for scripts that start long-lived processes (X servers, window
# managers, compositors, Wine) and must take every one of them down again,
# whatever state they are in. Source it; it defines functions only.
#
# A script marks what it starts with a variable in the environment, which
# every descendant inherits, including daemons that leave their parent (as
# wineserver does). Clean-up then finds them all through /proc.

# The pids of the processes whose environment holds exactly VAR=VALUE ($1).
# The search itself runs without that variable, so it never finds itself;
# nor does the calling shell, whose own environment /proc shows as it was at
# its start.
tagged_pids() {
  local tag=$1 file
  while IFS= read -r file; do
    file=${file#/proc/}
    echo "${file%/environ}"
  done < <(env -u "${tag%%=*}" grep -lzxF -- "$tag" /proc/[0-9]*/environ 2>/dev/null)
}

# Ends every process marked with $1: SIGTERM, a grace of $2 seconds (default
# 2), then SIGKILL. Returns at once when there is none, and never waits
# longer than the grace plus two seconds. Says so if a process outlived it.
end_tagged() {
  local tag=$1 grace=${2:-2} pids left tries
  pids=$(tagged_pids "$tag")
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086 # one pid a word
  kill -TERM $pids 2>/dev/null
  for ((tries = grace * 10; tries > 0; tries--)); do
    [ -n "$(tagged_pids "$tag")" ] || return 0
    sleep 0.1
  done
  left=$(tagged_pids "$tag")
  [ -n "$left" ] || return 0
  # shellcheck disable=SC2086
  kill -KILL $left 2>/dev/null
  for ((tries = 20; tries > 0; tries--)); do
    [ -n "$(tagged_pids "$tag")" ] || return 0
    sleep 0.1
  done
  echo "still running after SIGKILL: $(tagged_pids "$tag" | tr '\n' ' ')" >&2
  return 1
}

# Polls `$2...` every 0.1 s until it succeeds or $1 seconds have passed.
wait_until() {
  local tries=$(($1 * 10))
  shift
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Runs `$2...` for at most $1 seconds (SIGTERM, then SIGKILL 5 s later) and
# returns its status, saying so when it had to be stopped.
run_bounded() {
  local limit=$1 status
  shift
  timeout --kill-after=5 "$limit" "$@"
  status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "the command did not end within $limit s and was stopped: $*" >&2
  fi
  return "$status"
}

# Begins a harness run: a work folder ($workdir), a tag that everything
# started from here carries ($tag, VAR=value with the name $1), and a
# clean-up at exit that ends all of it. Should the harness be killed outright
# (SIGKILL), even with every process it started then (a test runner's end),
# its traps do not run: a watcher, untagged, outside its process tree and
# holding none of its output, then ends what it started once it is gone
# (within a second).
begin_harness() {
  workdir=$(mktemp -d)
  tag="$1=$$.$(date +%s%N)"
  export "${tag?}"
  trap 'end_tagged "$tag"; rm -rf "$workdir"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  # Out of the harness's process tree (a session of its own, its parent
  # gone at once): a test runner that ends a test by killing it with all its
  # descendants, as ctest does at a test's timeout, must not take the
  # watcher with it, while what the harness started lives on, as a server
  # that left the tree (Wine's) does.
  (setsid env -u "$1" bash -c 'source "$1"; trap "" INT TERM HUP
    while kill -0 "$2" 2>/dev/null; do sleep 1; done
    end_tagged "$3"; rm -rf "$4"' watcher "${BASH_SOURCE[0]}" "$$" "$tag" "$workdir" \
    </dev/null >/dev/null 2>&1 &)
}

# Starts what a harness needs with `$1 FOLDER`, which keeps its logs in the
# folder and says in $why what failed. A failed start is taken down and
# tried afresh, three times at most; after the last, every attempt's logs
# (the files named `$3...`) are printed and the script ends with 1. $2 names
# what is started, for the messages.
start_with_retries() {
  local start=$1 what=$2 attempts=3 attempt n log
  shift 2
  for ((attempt = 1; ; attempt++)); do
    mkdir -m 700 "$workdir/attempt$attempt"
    "$start" "$workdir/attempt$attempt" && return 0
    echo "$what start, attempt $attempt of $attempts: $why" >&2
    end_tagged "$tag"
    ((attempt < attempts)) && continue
    echo "$what did not start after $attempts attempts" >&2
    for ((n = 1; n <= attempts; n++)); do
      for log in "$@"; do
        echo "--- attempt $n, $log:" >&2
        cat "$workdir/attempt$n/$log" >&2 2>/dev/null || echo "(not started)" >&2
      done
    done
    exit 1
  done
}
